// Loading the figure renderer module: where it is looked for, what is refused before it is loaded,
// and what a failure says.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "desktop/src/compute_renderer.hpp"

extern char** environ;

namespace orvane::desktop {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary one, removed with the object.
struct ScratchDirectory {
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "orvane-renderer-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string module() const { return (fs::path(path) / kFigureRendererFile).string(); }
  std::string path;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The module this build wrote, which the tests also look for (tools/build_tree).
const std::string kBuiltModule = std::string(ORVANE_FIGURE_RENDERER_DIR) + "/" + kFigureRendererFile;

// The module's bytes with a 16-bit field of its ELF header set (little-endian, as written).
std::string with_field16(std::string bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xff);
  bytes[offset + 1] = static_cast<char>(value >> 8);
  return bytes;
}

std::string with_field64(std::string bytes, size_t offset, uint64_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  return bytes;
}

TEST(FigureRendererLoading, FailuresNameThePlaceAndTheReason) {
  ScratchDirectory text_file, foreign_library, missing;
  ASSERT_FALSE(text_file.path.empty());
  std::ofstream(text_file.module()) << "not a shared object\n";
  // A real shared object without the renderer's entry point.
  fs::create_symlink("/lib/x86_64-linux-gnu/libz.so.1", foreign_library.module());
  const std::string nowhere = missing.path + "/absent";
  struct Case {
    std::vector<std::string> directories;
    std::vector<std::string> said;  // each must appear in the message
  };
  const Case cases[] = {
      {{nowhere}, {nowhere + "/" + kFigureRendererFile + " does not exist"}},
      {{text_file.path}, {text_file.module() + " is not a shared object (not an ELF file)"}},
      {{foreign_library.path}, {foreign_library.module() + " is not this build's figure renderer"}},
      // Every place tried is reported, in order.
      {{nowhere, foreign_library.path}, {nowhere, "; " + foreign_library.module()}},
      {{}, {"no place to look for"}},
      {{""}, {"no place to look for"}},
  };
  for (const Case& c : cases) {
    const auto loaded = load_figure_renderer_from(c.directories);
    ASSERT_FALSE(loaded.has_value());
    for (const std::string& part : c.said)
      EXPECT_NE(loaded.error().find(part), std::string::npos) << loaded.error();
  }
}

// Each file is put where the module would be and must be refused before dlopen maps it, with one
// sentence naming it: a module cut short used to end the process with SIGBUS inside the loader.
TEST(FigureRendererLoading, DamagedModulesAreRefusedBeforeLoading) {
  const std::string good = read_file(kBuiltModule);
  ASSERT_GT(good.size(), size_t{8192});
  const std::string full = std::to_string(good.size());  // the section headers end the file
  const std::string half = std::to_string(good.size() / 2);
  const Elf64_Ehdr* header = reinterpret_cast<const Elf64_Ehdr*>(good.data());
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string said;  // after the path and a space
  };
  auto bytes = [](std::string b) { return [b](const std::string& path) { write_file(path, b); }; };
  const Case cases[] = {
      {"empty", bytes(""), "is empty"},
      {"cut to 4,096 bytes", bytes(good.substr(0, 4096)),
       "is an incomplete shared object (4096 bytes of at least " + full + ")"},
      {"cut to half", bytes(good.substr(0, good.size() / 2)),
       "is an incomplete shared object (" + half + " bytes of at least " + full + ")"},
      {"cut one byte short", bytes(good.substr(0, good.size() - 1)),
       "is an incomplete shared object (" + std::to_string(good.size() - 1) + " bytes of at least " + full +
           ")"},
      {"cut inside the ELF header", bytes(good.substr(0, 40)),
       "is an incomplete shared object (40 bytes of at least 64)"},
      {"only the magic", bytes(good.substr(0, 4)), "is an incomplete shared object (4 bytes of at least 64)"},
      {"not ELF", bytes("#!/bin/sh\necho figures\n"), "is not a shared object (not an ELF file)"},
      {"another machine", bytes(with_field16(good, 18, EM_AARCH64)),
       "is a shared object for another machine (ARM aarch64), not x86-64"},
      {"a machine without a name here", bytes(with_field16(good, 18, 4321)),
       "is a shared object for another machine (ELF machine 4321), not x86-64"},
      {"another machine's program", bytes(with_field16(with_field16(good, 18, EM_RISCV), 16, ET_EXEC)),
       "is a program for another machine (RISC-V), not x86-64"},
      {"32-bit", bytes(with_field16(std::string(good).replace(EI_CLASS, 1, 1, char{ELFCLASS32}), 18, EM_386)),
       "is a 32-bit shared object (Intel 80386), not a 64-bit one for x86-64"},
      {"big-endian",
       bytes(std::string(good).replace(EI_DATA, 1, 1, char{ELFDATA2MSB}).replace(16, 4, "\0\x03\0\x15", 4)),
       "is a big-endian shared object (PowerPC 64), not a little-endian one for x86-64"},
      {"a program", bytes(with_field16(good, 16, ET_EXEC)), "is a program, not a shared object"},
      {"an object file", bytes(with_field16(good, 16, ET_REL)), "is an object file, not a shared object"},
      {"unknown ELF class", bytes(std::string(good).replace(EI_CLASS, 1, 1, '\x07')),
       "is a damaged shared object (its ELF header does not hold together)"},
      {"program header entries of another size",
       bytes(with_field16(good, offsetof(Elf64_Ehdr, e_phentsize), 32)),
       "is a damaged shared object (its ELF header does not hold together)"},
      {"program headers at an offset that overflows",
       bytes(with_field64(good, offsetof(Elf64_Ehdr, e_phoff), ~0ull)),
       "is a damaged shared object (its ELF header does not hold together)"},
      {"program headers beyond the end",
       bytes(with_field64(good, offsetof(Elf64_Ehdr, e_phoff), good.size())),
       "is an incomplete shared object (" + full + " bytes of at least " +
           std::to_string(good.size() + header->e_phnum * sizeof(Elf64_Phdr)) + ")"},
      {"section headers beyond the end",
       bytes(with_field64(good, offsetof(Elf64_Ehdr, e_shoff), good.size())),
       "is an incomplete shared object (" + full + " bytes of at least " +
           std::to_string(good.size() + header->e_shnum * sizeof(Elf64_Shdr)) + ")"},
      {"a directory", [](const std::string& path) { fs::create_directory(path); },
       "is a directory, not a shared object"},
      // Opening a FIFO for reading would wait for a writer: the first figure would never come.
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "is not a regular file"},
      // Opening a device can act on it; without a controlling terminal this one cannot even be
      // opened, which would hide what it is.
      {"a link to a terminal device", [](const std::string& path) { fs::create_symlink("/dev/tty", path); },
       "is not a regular file"},
      {"missing", [](const std::string&) {}, "does not exist"},
  };
  for (const Case& c : cases) {
    ScratchDirectory place;
    ASSERT_FALSE(place.path.empty());
    c.make(place.module());
    const auto loaded = load_figure_renderer_from({place.path});
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_EQ(loaded.error(), place.module() + " " + c.said) << c.what;
  }
}

TEST(FigureRendererLoading, TheBuildsModuleLoadsAfterADamagedPlace) {
  ScratchDirectory damaged;
  write_file(damaged.module(), read_file(kBuiltModule).substr(0, 4096));
  const auto loaded = load_figure_renderer_from({"/nonexistent", damaged.path, ORVANE_FIGURE_RENDERER_DIR});
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const FigureRenderer& renderer = **loaded;
  EXPECT_EQ(renderer.version, kFigureRendererVersion);

  struct Lent {
    std::vector<unsigned char> pixels;
    size_t asked = 0;
  };
  FigureCanvas lend = [](void* context, size_t bytes) -> unsigned char* {
    auto& lent = *static_cast<Lent*>(context);
    lent.asked = bytes;
    lent.pixels.assign(bytes, 0);
    return lent.pixels.data();
  };
  FigureCanvas none = [](void*, size_t) -> unsigned char* { return nullptr; };
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3"/>)";
  struct Case {
    std::string text;
    FigureCanvas canvas;
    int status;
    uint32_t width, height;
  };
  const Case cases[] = {
      {svg, lend, kFigureDrawn, 8, 6},
      {"<p>not a figure</p>", lend, kFigureNotSvg, 0, 0},
      {svg, none, kFigureNoMemory, 0, 0},
  };
  for (const Case& c : cases) {
    Lent lent;
    uint32_t width = 0, height = 0;
    EXPECT_EQ(renderer.render(c.text.data(), c.text.size(), 2.0f, c.canvas, &lent, &width, &height), c.status)
        << c.text;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(lent.asked, size_t{c.width} * c.height * 4);
  }
}

// The module is loaded by its descriptor's /proc name, and the loader answers a later dlopen of the
// same name with the module it already has. Were the descriptor closed, its number could go to
// another file, and that file would "load" as the renderer.
TEST(FigureRendererLoading, TheModuleKeepsTheDescriptorItIsKnownBy) {
  ASSERT_TRUE(load_figure_renderer_from({ORVANE_FIGURE_RENDERER_DIR}).has_value());
  std::vector<std::string> by_descriptor;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* names) {
        if (std::string_view(info->dlpi_name).starts_with("/proc/self/fd/"))
          static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
        return 0;
      },
      &by_descriptor);
  // Other tests of this process may have loaded other files the same way.
  struct stat built {};
  ASSERT_EQ(stat(kBuiltModule.c_str(), &built), 0);
  bool still_named = false;
  for (const std::string& name : by_descriptor) {
    struct stat named {};
    still_named = still_named || (stat(name.c_str(), &named) == 0 && named.st_dev == built.st_dev &&
                                  named.st_ino == built.st_ino);
  }
  EXPECT_TRUE(still_named) << "no descriptor the module was loaded by is open on it";

  ScratchDirectory foreign_library;
  fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", foreign_library.module());
  const auto loaded = load_figure_renderer_from({foreign_library.path});
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), foreign_library.module() + " is not this build's figure renderer");
}

struct ProgramRun {
  std::string out, err;
  bool signalled = false;
  int status = -1;  // the exit status, or the signal's number
};

// Runs `program` with `args`, its outputs into files beside it.
ProgramRun run_program(const std::string& program, std::vector<std::string> args) {
  const std::string out = program + ".out", err = program + ".err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.signalled = WIFSIGNALED(status);
  run.status = run.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
  return n;
}

// The number written after the first `label` in `text`, or -1.
long number_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// A copy of the program elsewhere, with a damaged module beside it or none, runs its self-test to
// the end: one line on standard error says why figures cannot be drawn, and the report lists the
// figures not drawn and fails. The copy must not fall back on the module of the build it came from.
TEST(FigureRendererLoading, ACopyOfTheProgramWithABadModuleReportsFiguresNotDrawn) {
  const std::string good = read_file(kBuiltModule);
  const std::string full = std::to_string(good.size());
  struct Case {
    std::optional<std::string> module;  // beside the copy; none when absent
    std::string said;                   // after the module's path and a space
  };
  const Case cases[] = {
      {good.substr(0, 4096), "is an incomplete shared object (4096 bytes of at least " + full + ")"},
      {good.substr(0, good.size() / 2), "is an incomplete shared object (" + std::to_string(good.size() / 2) +
                                            " bytes of at least " + full + ")"},
      {std::nullopt, "does not exist"},
  };
  for (const Case& c : cases) {
    ScratchDirectory place;
    ASSERT_FALSE(place.path.empty());
    const std::string program = place.path + "/orvane-environmental-engineering";
    fs::copy_file(ORVANE_APP_BINARY, program);
    if (c.module) write_file(place.module(), *c.module);
    const ProgramRun run = run_program(program, {"--selftest"});
    ASSERT_FALSE(run.signalled) << c.said << ": ended by signal " << run.status;
    EXPECT_EQ(run.status, 1) << c.said;
    EXPECT_EQ(run.err, "Orvane cannot draw figures: " + place.module() + " " + c.said + "\n");
    // Each figure is listed (the first 40) and counted; the run fails only for them.
    EXPECT_EQ(count_of(run.out, "\n  figure not drawn: environmental_engineering/"), 40u) << run.out;
    EXPECT_EQ(count_of(run.out, "\n  not answered: "), 0u) << run.out;
    EXPECT_EQ(number_after(run.out, " figures_not_drawn="), number_after(run.out, " figures=")) << run.out;
    EXPECT_GT(number_after(run.out, " figures="), 40) << run.out;
    EXPECT_NE(run.out.find(" crashed=0 "), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("=> FAIL\n")) << run.out;
  }
}

// The program looks for code beside itself only: the directory of the build that made it is not
// in it, or a copy installed elsewhere would load whatever a later writer put there. The only
// mention allowed is a source file generated there, which a sanitizer build names in its reports.
TEST(FigureRendererLoading, TheProgramDoesNotNameItsBuildDirectory) {
  const std::string program = read_file(ORVANE_APP_BINARY);
  ASSERT_FALSE(program.empty());
  const std::string build = ORVANE_FIGURE_RENDERER_DIR;
  auto names_a_source = [](const std::string& path) {
    for (const char* ending : {".cpp", ".hpp", ".h", ".S"}) {
      if (path.starts_with("/") && path.ends_with(ending)) return true;
    }
    return false;
  };
  for (size_t at = program.find(build); at != std::string::npos; at = program.find(build, at + 1)) {
    // A text the program builds at run time need not end in a NUL: look at a line's worth.
    const std::string rest = program.substr(at + build.size(), 120);
    EXPECT_TRUE(names_a_source(rest.substr(0, rest.find('\0')))) << build + rest;
  }
}

}  // namespace
}  // namespace orvane::desktop
