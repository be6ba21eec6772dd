// Regular expressions: Python patterns on PCRE2. Where the runtime's rule for empty matches
// differs from CPython 3.11, the case says so: after a match, an empty match ending at the same
// place is skipped (CPython reports it).
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"
#include "engine/runtime/pyre.hpp"

namespace orvane {
namespace {

PyValue compiled(const char* pattern, uint64_t flags = 0) {
  PyResult p = compile_pattern(pattern, flags);
  EXPECT_TRUE(p.has_value()) << pattern;
  return p ? *p : none_value();
}

std::string shown(const PyResult& r) {
  if (!r) return "error " + py_error_debug(r.error());
  return value_repr(*r);
}

// pattern.name(args...) through the method layer.
std::string call(const char* pattern, const char* name, std::vector<PyValue> args) {
  PyValue p = compiled(pattern);
  return shown(call_method(p, name, args));
}

PyValue s(const char* text) { return str_value(text); }
PyValue i(int64_t n) { return int_value(n); }

TEST(RegexTranslate, PythonSyntaxToEngineSyntax) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"a\\Z", "a\\z"},
      {"[\\Z]", "[\\Z]"},
      {"x$", "x(?:\\z|(?=\\n\\z))"},
      {"[]a]", "[\\]a]"},
      {"[^]a]", "[^\\]a]"},
      {"[[]", "[\\[]"},
      {"[a\\]b]", "[a\\]b]"},
      {"[$]", "[$]"},
      {"a{,3}", "a{0,3}"},
      {"a{2,}", "a{2,}"},
      {"a{2}", "a{2}"},
      {"a{2,5}", "a{2,5}"},
      {"a{,}", "a\\{,\\}"},
      {"a{}", "a\\{\\}"},
      {"a{1, 2}", "a\\{1, 2\\}"},
      {"a{x}", "a\\{x\\}"},
      {"a{", "a\\{"},
      {"}", "\\}"},
      {"a{3}}", "a{3}\\}"},
      {"a{1{2}", "a\\{1{2}"},          // the "}" first seen from the outer "{" serves the inner one
      {"{}{", "\\{\\}\\{"},
      {"x{2}{,1}y{", "x{2}{0,1}y\\{"},
      {"a\\\\", "a\\\\"},
      {"\\v", "\\x{0b}"},          // Python's \v is the vertical tab, PCRE2's a class
      {"\\u00e9", "\\x{00e9}"},    // Python's \u escape
  };
  // clang-format on
  for (auto [python, engine] : cases) {
    auto t = translate_pattern(python);
    ASSERT_TRUE(t.has_value()) << python;
    EXPECT_EQ(*t, engine) << python;
  }
  EXPECT_EQ(*translate_pattern("a$", RE_MULTILINE), "a$");
  auto bad = translate_pattern("ab\\");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), PyError::other("re.error: bad escape (end of pattern)"));
}

TEST(RegexCompile, CacheFlagsAndGroups) {
  PyValue a = compiled("(a)(?P<n>b)(?:c)");
  EXPECT_EQ(pattern_of(a).group_count, 2u);
  ASSERT_EQ(pattern_of(a).group_names.size(), 1u);
  EXPECT_EQ(pattern_of(a).group_names[0], (std::pair<std::string, int64_t>{"n", 2}));
  PyValue again = compiled("(a)(?P<n>b)(?:c)");
  EXPECT_EQ(a.box(), again.box());  // one shared record per (pattern, flags) and thread
  PyValue other = compiled("(a)(?P<n>b)(?:c)", RE_IGNORECASE);
  EXPECT_NE(a.box(), other.box());
  EXPECT_EQ(compile_pattern("a", 32).error(), PyError::unsupported("re flags 32"));
  PyResult unbalanced = compile_pattern("(a", 0);
  ASSERT_FALSE(unbalanced.has_value());
  EXPECT_EQ(unbalanced.error().kind, PyErrorKind::Other);
  EXPECT_EQ(unbalanced.error().message.rfind("re.error: ", 0), 0u);
  EXPECT_TRUE(compile_pattern("ab\\\\").has_value());
  // "\C" (one byte) would cut "é" in two: refused when compiled, never matched.
  for (const char* one_byte : {"\\C", "[\\C]", "a\\C+"}) {
    PyResult refused = compile_pattern(one_byte, 0);
    ASSERT_FALSE(refused.has_value()) << one_byte;
    EXPECT_EQ(refused.error().message.rfind("re.error: ", 0), 0u) << one_byte;
  }
  EXPECT_EQ(value_repr(a), "re.compile('(a)(?P<n>b)(?:c)')");
}

TEST(RegexFlags, EachFlagChangesMatching) {
  PyValue ci = compiled("abc", RE_IGNORECASE | RE_MULTILINE);  // "(?im)"
  EXPECT_EQ(shown(re_match(ci, "search", s("xABC"), 0)), "<re.Match object; span=(1, 4), match='ABC'>");
  PyValue ml = compiled("^b$", RE_MULTILINE);
  EXPECT_EQ(shown(re_findall(ml, s("a\nb\nc"), 0)), "['b']");
  PyValue dot = compiled("a.b", RE_DOTALL);
  EXPECT_EQ(shown(re_match(dot, "match", s("a\nb"), 0)), "<re.Match object; span=(0, 3), match='a\\nb'>");
  PyValue verbose = compiled("a b  # letters", RE_VERBOSE);
  EXPECT_EQ(shown(re_match(verbose, "fullmatch", s("ab"), 0)), "<re.Match object; span=(0, 2), match='ab'>");
}

// Flags written inline at the start of a pattern act as the flag word does (CPython 3.11 gives
// the same answers); a multi-line "^" matches after a line break that ends the text.
TEST(RegexFlags, LeadingInlineFlagsAndLineStarts) {
  EXPECT_EQ(*translate_pattern("(?m)a$"), "(?m)a$");
  EXPECT_EQ(*translate_pattern("(?i)(?m)a$"), "(?i)(?m)a$");
  EXPECT_EQ(*translate_pattern("(?i)a$"), "(?i)a(?:\\z|(?=\\n\\z))");
  EXPECT_EQ(shown(re_findall(compiled("(?m)^\\w*$"), s("a\n\nb\n"), 0)), "['a', '', 'b', '']");
  EXPECT_EQ(shown(re_findall(compiled("^\\w*$", RE_MULTILINE), s("a\n\nb\n"), 0)), "['a', '', 'b', '']");
  EXPECT_EQ(shown(re_sub(compiled("(?m)^"), s(">"), s("a\nb\n"))), "'>a\\n>b\\n>'");
  EXPECT_EQ(shown(re_findall(compiled("^a"), s("a\na"), 0)), "['a']");
  // A verbose comment at the end does not swallow the wrappers' closing parenthesis.
  EXPECT_EQ(shown(re_match(compiled("(?x) a  b # c"), "fullmatch", s("ab"), 0)),
            "<re.Match object; span=(0, 2), match='ab'>");
  EXPECT_EQ(shown(re_match(compiled("(?i)(?x)a b # c"), "fullmatch", s("AB"), 0)),
            "<re.Match object; span=(0, 2), match='AB'>");
}

struct OpCase {
  const char* pattern;
  const char* method;
  std::vector<PyValue> args;
  const char* expected;
};

TEST(RegexOperations, Table) {
  // clang-format off
  const OpCase cases[] = {
      // search, match and positions
      {"b", "search", {s("abc")}, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "match", {s("abc")}, "None"},
      {"b", "match", {s("abc"), i(1)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "search", {s("abc"), i(2)}, "None"},
      {"^b", "search", {s("ab"), i(1)}, "None"},
      {"$", "search", {s("ab"), i(10)}, "<re.Match object; span=(2, 2), match=''>"},
      {"a", "search", {s("ab"), i(-5)}, "<re.Match object; span=(0, 1), match='a'>"},
      {"b", "search", {s("abc"), bool_value(true)}, "<re.Match object; span=(1, 2), match='b'>"},
      // named groups and back-references
      {"(?P<w>\\w+)@(?P<d>\\w+)", "sub", {s("\\g<d>:\\g<w>"), s("bob@site x@y")}, "'site:bob y:x'"},
      {"(\\w)\\1", "sub", {s("<\\1\\1>"), s("aabbc")}, "'<aa><bb>c'"},
      {"(?P<c>\\w)(?P=c)", "findall", {s("xyyzz")}, "['y', 'z']"},
      // look-behind and look-ahead
      {"(?<=\\$)\\d+", "findall", {s("cost $12 and $7")}, "['12', '7']"},
      {"(?<=a)b", "search", {s("ab"), i(1)}, "<re.Match object; span=(1, 2), match='b'>"},  // sees the text before pos
      {"\\bb", "search", {s("ab b"), i(1)}, "<re.Match object; span=(3, 4), match='b'>"},
      {"(\\d)\\s*(?![eE][-+]?\\d)([A-Za-z(])", "sub", {s("\\1*\\2"), s("2x + 2e5")}, "'2*x + 2e5'"},
      // $ and \Z
      {"x$", "search", {s("x\n")}, "<re.Match object; span=(0, 1), match='x'>"},
      {"x$", "search", {s("x\ny")}, "None"},
      {"x\\Z", "search", {s("x\n")}, "None"},
      {"x\\Z", "search", {s("ax")}, "<re.Match object; span=(1, 2), match='x'>"},
      // {,n}
      {"a{,2}", "match", {s("aaa")}, "<re.Match object; span=(0, 2), match='aa'>"},
      {"a{,}", "search", {s("a{,}")}, "<re.Match object; span=(0, 4), match='a{,}'>"},
      // empty-match iteration (CPython 3.11: ['', 'x', '', ''], ['aa', 'a', ''], ['', 'a', '', 'b', ''])
      {"x*", "findall", {s("axb")}, "['', 'x', '']"},
      {"x*", "findall", {s("axb"), i(1)}, "['x', '', '']"},
      {"a{,2}", "findall", {s("aaa")}, "['aa', 'a']"},
      {"\\s*", "split", {s("a b")}, "['', 'a', 'b', '']"},
      {"x*", "sub", {s("-"), s("axb")}, "'-a-b-'"},
      // findall groups
      {"(a)(b)?", "findall", {s("ab a")}, "[('a', 'b'), ('a', '')]"},
      {"a(b)?", "findall", {s("ab a")}, "['b', '']"},
      // split
      {"[;,]\\s*", "split", {s("1; 2,3")}, "['1', '2', '3']"},
      {"(;)", "split", {s("a;b")}, "['a', ';', 'b']"},
      {"(;)|(,)", "split", {s("a;b")}, "['a', ';', None, 'b']"},
      {";", "split", {s("a;b;c"), i(1)}, "['a', 'b;c']"},
      {";", "split", {s("a;b;c"), i(-1)}, "['a', 'b', 'c']"},  // a negative maxsplit splits at every match (CPython: none)
      {";", "split", {s("abc")}, "['abc']"},
      // templates
      // "\\0" is the whole match and "\\100" group 10 then "0" (CPython reads both as octal
      // escapes: "\\x00" and "@").
      {"(a)(b)", "sub", {s("\\0|\\g<0>|\\g<+1>|\\2"), s("ab")}, "'ab|ab|a|b'"},
      {"(a)", "sub", {s("\\n\\t\\\\\\.|"), s("a")}, "'\\n\\t\\\\\\\\.|'"},
      {"(a)", "sub", {s("x\\"), s("a")}, "'x\\\\'"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "sub", {s("\\10|\\100"), s("abcdefghij")}, "'j|j0'"},
      {"(a)|b", "sub", {s("[\\1]"), s("ab")}, "'[a][]'"},
      {"a", "sub", {s("x"), s("aaa"), i(2)}, "'xxa'"},  // count honoured: ignoring it would replace every match
      {"a", "sub", {s("x"), s("aaa"), i(-1)}, "'aaa'"},
      // character positions in accented text
      {"l+", "search", {s("h\u00e9llo")}, "<re.Match object; span=(2, 4), match='ll'>"},
      {"\u00e9", "search", {s("\u00e4b\u00e9"), i(1)}, "<re.Match object; span=(2, 3), match='\u00e9'>"},
      {"\\w+", "findall", {s("\u00e4\u00df \u65e5\u672c")}, "['\u00e4\u00df', '\u65e5\u672c']"},
      {"\\d", "findall", {s("\u0663x4")}, "['\u0663', '4']"},
      {"", "sub", {s("-"), s("\u00e9a")}, "'-\u00e9-a-'"},
  };
  // clang-format on
  for (const OpCase& c : cases) {
    EXPECT_EQ(call(c.pattern, c.method, c.args), c.expected) << c.pattern << " ." << c.method;
  }
}

TEST(RegexOperations, Failures) {
  // clang-format off
  const OpCase cases[] = {
      {"(a)", "sub", {s("\\g<-1>"), s("a")}, "error Other(\"re.error: unknown group name '-1'\")"},
      {"(a)", "sub", {s("\\g<x>"), s("a")}, "error Other(\"re.error: unknown group name 'x'\")"},
      {"(a)", "sub", {s("\\2"), s("a")}, "error Other(\"re.error: invalid group reference 2\")"},
      {"(a)", "sub", {s("\\g<1"), s("a")}, "error Other(\"re.error: missing >\")"},
      {"(a)", "sub", {s("\\g>"), s("a")}, "error Other(\"re.error: missing >\")"},
      {"(a)", "sub", {s("\\b"), s("a")}, "error Other(\"re.error: bad escape \\\\b\")"},
      {"(a)", "sub", {i(5), s("a")}, "error Type(\"repl must be a str or a function\")"},
      {"z", "sub", {i(5), s("a")}, "'a'"},                 // no match: repl never looked at
      {"z", "sub", {s("\\q"), s("a")}, "'a'"},
      {"a", "search", {}, "error Type(\"search()\")"},
      {"a", "search", {i(5)}, "error Type(\"a str is required\")"},
      {"a", "search", {s("abc"), none_value()}, "error Type(\"an integer is required\")"},
      {"a", "search", {s("abc"), i(0), i(2)}, "error Type(\"search() takes at most 2 arguments (3 given)\")"},
      {"a", "sub", {s("x")}, "error Type(\"sub()\")"},
      {"a", "sub", {s("x"), i(1)}, "error Type(\"a str is required\")"},
      {"a", "fullmatch", {s("a")}, "error Unsupported(\"re.fullmatch\")"},
      {"a", "finditer", {s("a")}, "error Unsupported(\"re.finditer\")"},
  };
  // clang-format on
  for (const OpCase& c : cases) {
    EXPECT_EQ(call(c.pattern, c.method, c.args), c.expected) << c.pattern << " ." << c.method;
  }
}

TEST(RegexOperations, FullmatchFromAPosition) {
  PyValue bc = compiled("bc");
  EXPECT_EQ(shown(re_match(bc, "fullmatch", s("abc"), 1)), "<re.Match object; span=(1, 3), match='bc'>");
  PyValue b = compiled("b");
  EXPECT_EQ(shown(re_match(b, "fullmatch", s("abc"), 1)), "None");
  EXPECT_EQ(shown(re_match(b, "fullmatch", s("b"), 0)), "<re.Match object; span=(0, 1), match='b'>");
  PyValue alt = compiled("a|ab");
  EXPECT_EQ(shown(re_match(alt, "fullmatch", s("ab"), 0)), "<re.Match object; span=(0, 2), match='ab'>");
}

// A pattern that backtracks exponentially ends with an error instead of hanging the thread (the
// engine's match limit; how soon is a matter for the benchmarks, not for this test).
TEST(RegexOperations, CatastrophicPatternFailsFast) {
  PyValue p = compiled("(a|aa)+$");
  const std::string subject = std::string(60, 'a') + "b";
  for (const char* mode : {"search", "match"}) {
    PyResult r = re_match(p, mode, str_value(subject), 0);
    ASSERT_FALSE(r.has_value()) << mode;
    EXPECT_EQ(r.error(), PyError::other("re.error: match limit exceeded")) << mode;
  }
  PyResult from_pos = re_match(p, "match", str_value("x" + subject), 1);
  ASSERT_FALSE(from_pos.has_value());
  EXPECT_EQ(from_pos.error().message.rfind("re.error: ", 0), 0u);
  PyResult all = re_findall(p, str_value(subject), 0);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error(), PyError::other("re.error: match limit exceeded"));
}

// The match limit holds at each start position of a search; a pattern that stays below it at
// every one of thousands of starts would still run for minutes, so the work of the whole call is
// bounded as well, for every operation that searches.
// Each thread caches its compiled patterns, but not without end: a thread that compiles patterns
// made from its inputs would keep them all. A pattern still held keeps working after the cache
// starts afresh.
TEST(RegexCache, HoldsABoundedNumberOfPatterns) {
  PyValue first = compiled("k0");
  for (int k = 1; k < 1000; ++k) ASSERT_TRUE(compile_pattern("k" + std::to_string(k)).has_value());
  EXPECT_LE(regex_cache_size(), 256u);
  EXPECT_GE(regex_cache_size(), 1u);
  EXPECT_EQ(shown(re_findall(first, s("k0 k1 k0"), 0)), "['k0', 'k0']");
}

TEST(RegexOperations, TheWorkOfOneCallIsBounded) {
  PyValue p = compiled("(?:a|a){1,16}b");
  const PyValue subject = str_value(std::string(4000, 'a') + "cb");
  const PyError limit = PyError::other("re.error: match limit exceeded");
  struct Case {
    const char* what;
    PyResult result;
  };
  const Case cases[] = {
      {"search", re_match(p, "search", subject, 0)},
      {"search from a position", re_match(p, "search", subject, 1)},
      {"findall", re_findall(p, subject, 0)},
      {"findall from a position", re_findall(p, subject, 1)},
      {"split", re_split(p, subject, 0)},
      {"sub", re_sub(p, s("x"), subject)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.what;
    EXPECT_EQ(c.result.error(), limit) << c.what;
  }
  // The same pattern over a short text, and an easy pattern over a long one, still answer.
  EXPECT_EQ(shown(re_findall(p, s("aab ab"), 0)), "['aab', 'ab']");
  EXPECT_EQ(shown(call_method(*re_match(compiled("a*c"), "search", subject, 0), "span", {})), "(0, 4001)");
}

// A repeated group over a long text needs engine stack for every repetition; it still matches.
TEST(RegexOperations, RepeatedGroupOverALongText) {
  const std::string text = std::string(300000, 'a') + "c";
  for (const char* pattern : {"(a|b)*c", "(.)*c", "(?:a|b)*c"}) {
    PyResult m = re_match(compiled(pattern), "search", str_value(text), 0);
    ASSERT_TRUE(m.has_value()) << pattern << " " << py_error_debug(m.error());
    EXPECT_EQ(shown(call_method(*m, "span", {})), "(0, 300001)") << pattern;
  }
}

TEST(RegexMatch, Methods) {
  PyValue p = compiled("(?P<k>\\w+)=(?P<v>\\d+)?(x)?");
  PyResult m = re_match(p, "search", s("  \u00e9t\u00e9= z"), 0);
  ASSERT_TRUE(m.has_value());
  ASSERT_TRUE(m->is(PyKind::Match));
  struct Case {
    const char* name;
    std::vector<PyValue> args;
    const char* expected;
  };
  const Case cases[] = {
      {"group", {}, "'\u00e9t\u00e9='"},
      {"group", {s("k")}, "'\u00e9t\u00e9'"},
      {"group", {i(2)}, "None"},
      {"group", {i(1), s("v"), i(0)}, "('\u00e9t\u00e9', None, '\u00e9t\u00e9=')"},
      {"start", {}, "2"},
      {"end", {}, "6"},
      {"span", {s("k")}, "(2, 5)"},
      {"span", {i(2)}, "(-1, -1)"},
      {"start", {i(3)}, "-1"},
      {"groups", {}, "('\u00e9t\u00e9', None, None)"},
      {"groups", {s("")}, "('\u00e9t\u00e9', '', '')"},
      {"group", {s("n")}, "error Index"},
      {"group", {i(-1)}, "error Index"},
      {"group", {i(4)}, "error Index"},
      {"group", {bool_value(true)}, "error Index"},
      {"group", {float_value(1.0)}, "error Index"},
      {"span", {i(0), i(1)}, "error Type(\"span() takes at most 1 argument (2 given)\")"},
      {"expand", {s("x")}, "error Unsupported(\"Match.expand\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(call_method(*m, c.name, c.args)), c.expected) << c.name;
  EXPECT_EQ(shown(get_item(*m, i(1))), "'\u00e9t\u00e9'");
  EXPECT_EQ(value_repr(*m), "<re.Match object; span=(2, 6), match='\u00e9t\u00e9='>");
}

TEST(RegexSub, FunctionReplacement) {
  PyValue p = compiled("\\d+");
  PyValue doubled = function_value([](std::span<const PyValue> args) -> PyResult {
    PyResult text = call_method(args[0], "group", {});
    if (!text) return text;
    return int_value(2 * static_cast<int64_t>(str_of(*text).size()));
  });
  EXPECT_EQ(shown(re_sub(p, doubled, s("a1b22c"))), "'a2b4c'");
  PyValue failing = function_value(
      [](std::span<const PyValue>) -> PyResult { return std::unexpected(PyError::value("no")); });
  EXPECT_EQ(shown(re_sub(p, failing, s("a1"))), "error Value(\"no\")");
}

TEST(RegexModule, Functions) {
  const std::pair<std::pair<const char*, std::vector<PyValue>>, const char*> cases[] = {
      {{"search", {s("b+"), s("abbc")}}, "<re.Match object; span=(1, 3), match='bb'>"},
      {{"fullmatch", {s("a.c"), s("abc")}}, "<re.Match object; span=(0, 3), match='abc'>"},
      {{"match", {s("B"), s("bc"), i(RE_IGNORECASE)}}, "<re.Match object; span=(0, 1), match='b'>"},
      {{"sub", {s("a"), s("x"), s("aaa"), i(1)}}, "'xaa'"},
      {{"split", {s(","), s("a,b,c"), i(1)}}, "['a', 'b,c']"},
      {{"findall", {s("\\d"), s("a1b2")}}, "['1', '2']"},
      {{"escape", {s("a.b-c d")}}, "'a\\\\.b\\\\-c\\\\ d'"},
      {{"compile", {s("x")}}, "re.compile('x')"},
      {{"search", {s("a")}}, "error Type(\"search() missing an argument\")"},
      {{"finditer", {s("a"), s("a")}}, "error Unsupported(\"re.finditer\")"},
  };
  for (const auto& [call, expected] : cases) {
    EXPECT_EQ(shown(re_call(call.first, call.second)), expected) << call.first;
  }
  PyValue p = compiled("z");
  EXPECT_EQ(shown(re_call("search", std::vector<PyValue>{p, s("xz")})),
            "<re.Match object; span=(1, 2), match='z'>");
}

TEST(RegexHelpers, NextStrTextSkipsOtherKinds) {
  const std::vector<PyValue> values = {s("a"), none_value(), i(3), s("b")};
  size_t cursor = 0;
  EXPECT_EQ(next_str_text(values, cursor), "a");
  EXPECT_EQ(next_str_text(values, cursor), "b");
  EXPECT_EQ(next_str_text(values, cursor), std::nullopt);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Every thread has its own cache and engine resources.
TEST(RegexThreads, EachThreadCompilesAndMatches) {
  PyValue here = compiled("a+");
  std::string there;
  const PyBox* there_box = nullptr;
  std::thread worker([&] {
    PyValue p = *compile_pattern("a+");
    there_box = p.box();
    there = shown(re_findall(p, str_value("caab a"), 0));
  });
  worker.join();
  EXPECT_EQ(there, "['aa', 'a']");
  EXPECT_NE(there_box, here.box());
}

TEST(RegexOperations, SubstitutionsTooLargeToBuildFail) {
  PyValue many = str_value(std::string(100000, 'a'));
  PyValue big = str_value(std::string(1000, 'b'));
  PyResult r = re_sub(compiled("a"), big, many);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), PyError::unsupported("a text of more than 16777216 characters"));
}

TEST(RegexOperations, OperandsOfTheWrongKindAreRefused) {
  EXPECT_EQ(re_match(str_value("a"), "search", str_value("a"), 0).error(),
            PyError::type("a compiled pattern is required"));
  EXPECT_EQ(re_split(compiled("a"), int_value(1), 0).error(), PyError::type("a str is required"));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A text that is not valid UTF-8 is refused with a message; it never reaches the engine unchecked.
TEST(RegexOperations, InvalidUtf8IsRefused) {
  for (const char* bytes : {"ab\xff", "a\xc0\x80", "\xed\xa0\x80x", "x\xe2\x82"}) {
    PyValue text = str_value(bytes);
    PyResult all = re_findall(compiled("x*"), text, 0);
    ASSERT_FALSE(all.has_value()) << bytes;
    EXPECT_EQ(all.error().kind, PyErrorKind::Other);
    EXPECT_FALSE(re_findall(compiled("x*"), text, 1).has_value());
    EXPECT_FALSE(re_match(compiled("z"), "search", text, 0).has_value());
  }
}

}  // namespace
}  // namespace orvane
