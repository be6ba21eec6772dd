// The asked quantity: the question verb that opens the asking clause, the noun phrase after it
// with its complement, and the output of a capability that the phrase names. A tie between two
// outputs gives no target, except that one quantity written in two units (a symbol and the same
// symbol extended by "_" and a unit) is read as the plain symbol.
#include "engine/ask/target.hpp"

#include <algorithm>

#include "engine/runtime/lib.hpp"

namespace orvane::ask {
namespace {

// Cap on the words kept in the asked noun phrase; on reaching it the scan steps past the last word
// so that the complement check looks at the token after it.
constexpr size_t kPhraseWords = 8;
// Cap on the words kept in the complement after "of", "in" and the like.
constexpr size_t kComplementWords = 6;

// Among tied symbols, the one that every other tied symbol extends by "_" and more.
std::optional<std::string> same_quantity(const std::vector<std::string>& tied) {
  // Tries each symbol as the base and returns the first that every other symbol extends: tied
  // {"v", "v_kmh"} gives "v", {"v", "v_kmh", "w"} gives none. A single symbol returns itself, and
  // an empty list gives none.
  for (const std::string& base : tied) {
    bool all = true;
    for (const std::string& other : tied) {
      // Only the base itself is skipped, by address. An equal string elsewhere in the list is not
      // longer than base plus one, so {"v", "v"} gives none.
      if (&other == &base) continue;
      if (!(other.size() > base.size() + 1 && other.compare(0, base.size(), base) == 0 &&
            other[base.size()] == '_')) {
        all = false;
        break;
      }
    }
    if (all) return base;
  }
  return std::nullopt;
}

}  // namespace

bool is_sentence_end(const Token& t) {
  return t.kind == TokenKind::Symbol && (t.raw == "." || t.raw == "?" || t.raw == "!" || t.raw == ";");
}

// The start is the last question-verb word, not the first. With no question verb it stays 0, which
// looks the same as a verb at index 0, so callers must check the word themselves. The end is the
// first sentence-ending symbol after the start, else the token count.
std::pair<size_t, size_t> find_question_verb(const std::vector<Token>& tokens) {
  if (tokens.empty()) return {0, 0};
  size_t start = 0;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind == TokenKind::Word && is_question_verb(tokens[i].text)) start = i;
  size_t end = tokens.size();
  for (size_t i = start + 1; i < tokens.size(); ++i)
    if (is_sentence_end(tokens[i])) {
      end = i;
      break;
    }
  return {start, end};
}

// Before the first kept word, numbers, "'" and "%" are passed over, and any other symbol ends the
// phrase empty. After it, any non-word ends the phrase. Example "what is the speed of the car"
// from after "what": "is" and "the" are fillers, "speed" is kept, and "of" stops the phrase. The
// complement then skips "the" and keeps "car".
NounPhrase strip_filler_words(const std::vector<Token>& tokens, size_t from, size_t end) {
  NounPhrase np;
  size_t stop = std::min(end, tokens.size());
  size_t i = from;
  for (; i < stop; ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Word) {
      // Once the phrase has a word, any number or symbol closes it.
      if (!np.words.empty()) break;
      if (t.kind == TokenKind::Number || t.raw == "'" || t.raw == "%") continue;
      break;
    }
    std::string w = without_apostrophes(t.text);
    if (np.words.empty()) {
      // Fillers are dropped only while the phrase is still empty, so "the total speed" keeps
      // "speed" but "speed total" keeps both.
      if (is_leading_filler(w)) continue;
    } else if (is_phrase_end(w)) {
      break;
    }
    np.words.push_back(std::move(w));
    if (np.words.size() >= kPhraseWords) {
      ++i;
      break;
    }
  }
  // The break at a phrase-end word leaves i on that word. Every complement opener is also a phrase
  // end, so "of", "in", "for", "about" and "around" start the complement right where the phrase
  // stopped.
  if (i < stop && is_complement_opener(tokens[i].text)) {
    for (++i; i < stop && np.complement.size() < kComplementWords; ++i) {
      const Token& t = tokens[i];
      if (t.kind != TokenKind::Word) break;
      std::string w = without_apostrophes(t.text);
      if (is_complement_skip(w)) continue;
      if (is_phrase_end(w)) break;
      np.complement.push_back(std::move(w));
    }
  }
  return np;
}

std::vector<std::string> asked_phrase(const std::vector<Token>& tokens) {
  auto [start, end] = find_question_verb(tokens);
  // The check is repeated because a start of 0 can mean no question verb at all.
  if (start < tokens.size() && tokens[start].kind == TokenKind::Word && is_question_verb(tokens[start].text))
    return strip_filler_words(tokens, start + 1, end).words;
  // Without a question verb, the text is read as the phrase itself only when it opens with a word
  // that is not a statement opener, such as "verify" or "is".
  if (tokens.empty() || tokens[0].kind != TokenKind::Word || is_statement_opener(tokens[0].text)) return {};
  return strip_filler_words(tokens, 0, end).words;
}

// Example symbol "v_max": pieces "v" and "max". The word set gets "v", "max" and "v_max", while
// meaning_and_symbol gets only "v_max" besides the meaning's content words. The head comes from
// the meaning's noun phrase, so "the speed of the car" gives "speed".
OutputNames output_names(const ProcedureOutput& out) {
  OutputNames names;
  std::vector<std::string> content = content_words(out.meaning);
  names.words = string_set_from(content);
  names.meaning_and_symbol = string_set_from(std::move(content));
  std::string sym = unicode_lower(out.symbol);
  for (const std::string& piece : split_at(sym, '_')) {
    std::string n = normalize_word(piece);
    if (!piece.empty()) names.words.insert(n);
    names.pieces.push_back(std::move(n));
  }
  names.words.insert(normalize_word(sym));
  names.meaning_and_symbol.insert(normalize_word(sym));
  std::vector<Token> mt = tokenize(out.meaning);
  NounPhrase np = strip_filler_words(mt, 0, mt.size());
  if (!np.words.empty()) names.head = normalize_word(np.words.back());
  return names;
}

std::optional<std::string> name_head(const Procedure& procedure) {
  std::vector<Token> nt = tokenize(procedure.name);
  NounPhrase np = strip_filler_words(nt, 0, nt.size());
  if (np.words.empty()) return std::nullopt;
  return normalize_word(np.words.back());
}

AskedWords asked_words_of(const std::vector<Token>& tokens) {
  AskedWords a;
  for (const std::string& w : asked_phrase(tokens)) {
    std::vector<std::string> expanded{normalize_word(w)};
    if (w.find('-') != std::string::npos)
      for (const std::string& part : split_at(w, '-'))
        if (!part.empty()) expanded.push_back(normalize_word(part));
    for (std::string& e : expanded)
      if (!is_stop_word(e) && !is_list_noun(e)) a.asked.push_back(std::move(e));
  }
  // A lone asked word is the head whatever its length. Otherwise the head is the last word of at
  // least two characters, so ["max", "v"] gives "max". An empty list leaves no head.
  if (a.asked.size() == 1) {
    a.head = a.asked[0];
  } else {
    for (auto it = a.asked.rbegin(); it != a.asked.rend(); ++it)
      if (char_count(*it) >= 2) {
        a.head = *it;
        break;
      }
  }
  if (a.head) return a;
  auto [start, end] = find_question_verb(tokens);
  // The clause runs from the question verb itself, so a verb that is not a stop word, such as
  // "state", also enters the clause set.
  for (size_t i = start; i < end && i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Word) continue;
    std::string n = normalize_word(without_apostrophes(tokens[i].text));
    if (!is_stop_word(n) && !is_list_noun(n)) a.clause.insert(n);
  }
  return a;
}

std::optional<std::string> find_target(const Procedure& procedure, const std::vector<Token>& tokens) {
  std::vector<OutputNames> outputs;
  for (const ProcedureOutput& out : procedure.outputs) outputs.push_back(output_names(out));
  return find_target(procedure, outputs, name_head(procedure), asked_words_of(tokens));
}

// names must hold one entry per output, in the same order, since names[o] is read for each output
// index o.
std::optional<std::string> find_target(const Procedure& procedure, const std::vector<OutputNames>& names,
                                       const std::optional<std::string>& procedure_head,
                                       const AskedWords& aw) {
  const std::vector<std::string>& asked = aw.asked;
  const std::optional<std::string>& head = aw.head;
  const std::vector<ProcedureOutput>& outputs = procedure.outputs;
  if (head) {
    std::vector<size_t> candidates;
    // Candidates are outputs whose meaning head or any symbol piece equals the asked head. If
    // there are none, every output is a candidate.
    for (size_t o = 0; o < outputs.size(); ++o) {
      bool names_it = names[o].head && *names[o].head == *head;
      for (const std::string& piece : names[o].pieces)
        if (piece == *head) names_it = true;
      if (names_it) candidates.push_back(o);
    }
    if (candidates.empty())
      for (size_t o = 0; o < outputs.size(); ++o) candidates.push_back(o);
    long best = -1;
    std::vector<std::string> tied;
    for (size_t o : candidates) {
      const WordSet& set = names[o].words;
      // Only candidates whose word set holds the head are scored. The head is itself an asked
      // word, so any scored output counts at least 1, and repeated asked words count each time.
      if (!set.count(*head)) continue;
      long count = 0;
      for (const std::string& a : asked)
        if (set.count(a)) ++count;
      if (count > best) {
        best = count;
        tied = {outputs[o].symbol};
      } else if (count == best) {
        tied.push_back(outputs[o].symbol);
      }
    }
    if (best >= 0) {
      if (tied.size() == 1) return tied[0];
      return same_quantity(tied);
    }
    // When no output's words hold the head, but the procedure's name ends in the same head, the
    // primary output is taken if it is one of the outputs, else the only output.
    if (procedure_head && *procedure_head == *head && !outputs.empty()) {
      for (const ProcedureOutput& out : outputs)
        if (out.symbol == procedure.primary) return procedure.primary;
      if (outputs.size() == 1) return outputs[0].symbol;
    }
    return std::nullopt;
  }
  // With no head, each output scores the clause words found in its meaning words and whole symbol.
  std::vector<std::pair<size_t, std::string>> rows;
  for (size_t o = 0; o < outputs.size(); ++o) {
    const WordSet& set = names[o].meaning_and_symbol;
    size_t count = 0;
    for (const std::string& w : aw.clause)
      if (set.count(w)) ++count;
    rows.emplace_back(count, outputs[o].symbol);
  }
  if (rows.empty()) return std::nullopt;
  if (rows.size() == 1) return rows[0].first > 0 ? std::optional<std::string>(rows[0].second) : std::nullopt;
  // The stable sort keeps output order among equal counts. Counts {v: 2, v_kmh: 2, a: 1} tie v and
  // v_kmh, and same_quantity reads that as "v".
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (rows[0].first == 0) return std::nullopt;
  if (rows[0].first > rows[1].first) return rows[0].second;
  std::vector<std::string> tied;
  for (const auto& r : rows)
    if (r.first == rows[0].first) tied.push_back(r.second);
  return same_quantity(tied);
}

}  // namespace orvane::ask
