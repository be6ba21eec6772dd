// The application state's transitions.
//
// The generation number decides which worker result may reach the page: every result carries the
// number its job was started with, and only a result carrying the current number is applied. Both
// starting a compute and opening a capability page raise it, so neither an older compute nor a
// compute of a page that has since been replaced can land on what is shown now.
#include "desktop/src/app/state.hpp"

#include "engine/runtime/lib.hpp"

namespace orvane::desktop {

namespace {


// Only white space counts as nothing, so a value of "  " leaves a required row blank.
bool blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace

// Every figure gets an entry, in order, even when it gets no texture. A texture is made only with
// an uploader, an image, positive sizes and exactly width * height * 4 bytes. For example, a 3 by
// 2 image needs 24 bytes; 23 or 25 give an entry without a texture.
std::vector<FigureTexture> load_figure_textures(const std::shared_ptr<TextureUploader>& uploader,
                                                std::vector<FigureImage> figures) {
  std::vector<FigureTexture> out;
  out.reserve(figures.size());
  for (FigureImage& figure : figures) {
    FigureTexture entry;
    const FigurePixels* pixels = figure.image.get();
    if (uploader && pixels != nullptr && pixels->width > 0 && pixels->height > 0 &&
        pixels->rgba.size() == static_cast<std::size_t>(pixels->width) * pixels->height * 4u) {
      const int w = static_cast<int>(pixels->width), h = static_cast<int>(pixels->height);
      ImTextureID id = uploader->upload("fig-" + figure.slug, w, h, pixels->rgba.data());
      // The Texture shares ownership of the uploader, so the release reaches it when the entry is
      // dropped, even if the host's uploader has been replaced.
      entry.texture = std::make_unique<Texture>(uploader, id, w, h);
    }
    // The pixels are read through `pixels` before the figure is moved into the entry.
    entry.figure = std::move(figure);
    out.push_back(std::move(entry));
  }
  return out;
}

std::unique_ptr<AppState> make_app_state(Host host, bool dark) {
  auto state = std::make_unique<AppState>();
  // The receiver stays with the state, and each job gets a copy of the sender.
  auto [sender, receiver] = make_result_channel();
  state->result_sender = std::move(sender);
  state->result_receiver = std::move(receiver);
  state->host = std::move(host);
  state->dark = dark;
  return state;
}

CapabilityPage* capability_page(AppState& state) {
  auto* page = std::get_if<std::unique_ptr<CapabilityPage>>(&state.page);
  return page ? page->get() : nullptr;
}

const CapabilityPage* capability_page(const AppState& state) {
  const auto* page = std::get_if<std::unique_ptr<CapabilityPage>>(&state.page);
  return page ? page->get() : nullptr;
}

bool is_capability_page(const AppState& state) { return capability_page(state) != nullptr; }

bool page_busy(const AppState& state) {
  const CapabilityPage* page = capability_page(state);
  return page != nullptr && page->busy;
}

// Returns before touching the state on another model or on a key with no input form. Without a
// descriptor the title is the key with underscores as spaces: "drag_force" becomes "drag force".
void open_capability(AppState& state, std::string_view model_id, std::string_view key, bool at_once) {
  if (model_id != kModelId) return;
  std::optional<InputForm> form = build_input_form(key);
  if (!form) return;
  auto page = std::make_unique<CapabilityPage>();
  page->capability = std::string(key);
  page->descriptor = model_descriptor(0).cap(key);
  if (page->descriptor != nullptr) {
    page->title = page->descriptor->name;
  } else {
    page->title = std::string(key);
    for (char& c : page->title) {
      if (c == '_') c = ' ';
    }
  }
  if (const IndexModel* entry = index_entry(family_index(), kModelId)) {
    if (auto place = capability_place(*entry, key)) page->topic = place->topic->name;
  }
  page->form = std::move(*form);
  page->model = &this_model();
  page->figures_dark = state.dark;
  state.page = std::move(page);
  // Results of computes started before this page opened belong to other pages.
  state.generation += 1;
  state.reveal_request = CapabilityRef{kModelId, std::string(key)};
  state.asked_capability.reset();
  state.scroll_to_top = true;
  if (at_once) start_compute(state);
}

void start_compute(AppState& state) {
  CapabilityPage* page = capability_page(state);
  if (page == nullptr) return;
  // The number is raised before the job copies it, so this job carries the new number and every
  // earlier job's result no longer matches.
  state.generation += 1;
  page->busy = true;
  ComputeJob job;
  job.result_sender = state.result_sender;
  job.form = page->form;
  job.model = page->model;
  job.request_frame = state.host.wake;
  job.generation = state.generation;
  job.figure_width = state.figure_width;
  job.dark = state.dark;
  // The job moves into the body; when the launch fails, the launcher drops it unrun.
  const bool started = state.host.launch([job = std::move(job)]() mutable { compute_job(std::move(job)); });
  if (!started) {
    // Nothing would ever clear the busy mark: the page says why instead.
    Answer answer;
    answer.outcome = "INTERNAL_ERROR";
    answer.message = kNoWorkerMessage;
    page->answer = std::move(answer);
    page->compute_request.reset();
    page->redraw_in_flight.reset();  // its figures are gone: it must not bring them back
    page->figure_textures.clear();
    page->busy = false;
  }
}

// Copies the figures shown and raises no generation number, so a compute or a newly opened page
// still outdates the redraw. The serial advances even when the launch fails, but only a started
// thread becomes the awaited one.
void start_figure_redraw(AppState& state) {
  CapabilityPage* page = capability_page(state);
  if (page == nullptr || page->figure_textures.empty()) return;
  RedrawJob job;
  job.result_sender = state.result_sender;
  for (const FigureTexture& shown : page->figure_textures) job.figures.push_back(shown.figure);
  job.request_frame = state.host.wake;
  job.generation = state.generation;
  job.dark = state.dark;
  job.width = state.figure_width;
  job.serial = ++state.redraws_started;
  const std::uint64_t serial = job.serial;
  // A thread that cannot start leaves the figures as they are, and the wait for any earlier one.
  if (state.host.launch([job = std::move(job)]() mutable { rerender_figures_job(std::move(job)); })) {
    page->redraw_in_flight = serial;
  }
}

void refresh_figures(AppState& state) {
  const CapabilityPage* page = capability_page(state);
  // Nothing starts while a re-raster is awaited, which keeps to one at a time.
  if (page == nullptr || page->figure_textures.empty() || page->redraw_in_flight) return;
  // A wanted width of 0 means no card has been laid out, so it never counts as different. Figures
  // at 0 with a wanted 640 are redrawn; with a wanted 0 they are not.
  const bool other_width = state.figure_width != 0 && page->figures_width != state.figure_width;
  if (page->figures_dark != state.dark || other_width) start_figure_redraw(state);
}

void ask_question(AppState& state) {
  const std::string_view trimmed = trim_white_space(state.question_text);
  if (trimmed.empty()) return;
  // An empty or all-white-space question returns above, leaving the earlier reading and notice in
  // place.
  AskResult result = state.host.ask(std::string(trimmed));
  if (auto* not_read = std::get_if<AskNotRead>(&result)) {
    state.question_reading.reset();
    state.question_notice = std::make_pair(std::move(not_read->message), std::move(not_read->closest));
    return;
  }
  auto& read = std::get<AskRead>(result);
  state.question_notice.reset();
  state.question_reading = std::move(read);
  // Copied out so that the views handed on do not point into question_reading.
  const std::string model_id = state.question_reading->hit.model_id;
  const std::string key = state.question_reading->hit.key;
  open_from_question(state, model_id, key);
}

void open_from_question(AppState& state, std::string_view model_id, std::string_view key) {
  // Without a reading, this is a plain open with an immediate compute.
  if (!state.question_reading) {
    open_capability(state, model_id, key, true);
    return;
  }
  // Copies: opening a page must not be able to change what the reading says.
  const AskRead reading = *state.question_reading;
  // `same` holds when the page opened is exactly the one the question was read as.
  const bool same = model_id == reading.hit.model_id && key == reading.hit.key;
  open_capability(state, model_id, key, false);
  state.asked_capability = CapabilityRef{kModelId, std::string(key)};
  CapabilityPage* page = capability_page(state);
  // Null when open_capability refused the key; asked_capability stays set even then.
  if (page == nullptr) return;
  InputForm& form = page->form;

  // A target read from the question is taken only when the form lets the user choose one and a row
  // has that symbol.
  if (form.choose_target && reading.target) {
    for (const InputRow& row : form.rows) {
      if (row.symbol == *reading.target) {
        form.target = row.symbol;
        break;
      }
    }
  }
  const std::optional<std::string> target = form.target;
  auto is_target = [&](const InputRow& row) { return target && row.symbol == *target; };
  auto read_input = [&](const std::string& symbol) -> const ReadInput* {
    for (const ReadInput& input : reading.inputs) {
      if (input.name == symbol) return &input;
    }
    return nullptr;
  };

  bool overlap = false;
  for (const InputRow& row : form.rows) {
    if (!is_target(row) && read_input(row.symbol) != nullptr) overlap = true;
  }
  // When nothing read fits this form and it is another capability, the worked example is computed
  // as it stands.
  if (!overlap && !same) {
    start_compute(state);
    return;
  }
  // Otherwise each non-target row takes its read value or is emptied. The unit is copied only for
  // rows whose unit hint is neither empty nor "1".
  for (InputRow& row : form.rows) {
    if (is_target(row)) continue;
    if (const ReadInput* input = read_input(row.symbol)) {
      row.value = input->value;
      if (!row.unit_hint.empty() && row.unit_hint != "1") row.unit = input->unit;
    } else {
      row.value.clear();
    }
  }
  bool compute = false;
  // The capability read from the question computes only when the reading was answered. Any other
  // capability computes once every required non-target row has a value.
  if (same) {
    compute = reading.answered;
  } else {
    compute = true;
    for (const InputRow& row : form.rows) {
      if (row.required && !is_target(row) && blank(row.value)) compute = false;
    }
  }
  if (compute) {
    start_compute(state);
    return;
  }
  // The note names what is still missing: the reading's first need when it has any, otherwise the
  // first blank required row.
  state.question_note.reset();
  if (same && !reading.needs.empty()) {
    state.question_note = reading.needs.front();
    return;
  }
  for (const InputRow& row : form.rows) {
    if (row.required && !is_target(row) && blank(row.value)) {
      state.question_note = row.symbol;
      return;
    }
  }
}

}  // namespace orvane::desktop
