// Finding, checking and loading the figure renderer module (figure_renderer/renderer.hpp).
//
// The program looks for the module beside its own file only. A program that also looked in the
// directory it was built in would, copied or installed elsewhere, run whatever code someone later
// put there. The tests, harnesses and benchmarks, which run from the build tree, add the build
// directory themselves (look_for_figure_renderer_also_in).
//
// dlopen maps the file's loadable segments and reads them while it relocates. A module cut short on
// disk (an interrupted copy, a full disk) has segments that reach past the end of the file, and the
// first touch of such a page raises SIGBUS inside the loader: the program would die on its first
// figure. So the file is opened and its ELF header and program headers are read and checked first:
// a shared object of this machine's class, byte order and kind, whose every segment and section
// header table lies inside the file. Only then is it loaded, and through /proc/self/fd/N of the
// descriptor that was checked rather than by its path: a path can be made to name another file
// between the check and the load, a descriptor cannot. What no check can prevent is the checked
// file itself being cut or rewritten in place afterwards, before or after it is mapped: the loader or
// the renderer then still meets the lost pages. So the check covers a module cut short, and only
// that: a module whose bytes are damaged inside the file (a corrupt dynamic section or relocation,
// say) passes it and can still crash the system's loader.
//
// [SECTION] Describing ELF files
// [SECTION] Checking the file
// [SECTION] Loading
#include "desktop/src/compute_renderer.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(dejavu_sans)
ORVANE_EMBEDDED_DECLARE(dejavu_sans_bold)
ORVANE_EMBEDDED_DECLARE(dejavu_sans_mono)

namespace orvane::desktop {

namespace {

// =============================================================================================
// [SECTION] Describing ELF files

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#elif defined(__riscv)
constexpr uint16_t kThisMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kThisMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t kThisMachine = EM_S390;
#elif defined(__loongarch__)
constexpr uint16_t kThisMachine = EM_LOONGARCH;
#else
#error "name this machine's ELF e_machine here"
#endif
constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

struct MachineName {
  uint16_t machine;
  const char* name;
};
constexpr MachineName kMachineNames[] = {
    {EM_X86_64, "x86-64"},     {EM_386, "Intel 80386"},    {EM_AARCH64, "ARM aarch64"},
    {EM_ARM, "ARM"},           {EM_RISCV, "RISC-V"},       {EM_PPC64, "PowerPC 64"},
    {EM_PPC, "PowerPC"},       {EM_S390, "IBM S/390"},     {EM_LOONGARCH, "LoongArch"},
    {EM_MIPS, "MIPS"},         {EM_SPARCV9, "SPARC v9"},   {EM_SPARC, "SPARC"},
    {EM_IA_64, "Intel IA-64"}, {EM_ALPHA, "Alpha"},        {EM_PARISC, "HP PA-RISC"},
    {EM_SH, "SuperH"},         {EM_68K, "Motorola 68000"},
};

std::string machine_name(uint16_t machine) {
  for (const MachineName& m : kMachineNames) {
    if (m.machine == machine) return m.name;
  }
  return "ELF machine " + std::to_string(machine);
}

// What an ELF file of a type is, and the article the noun takes alone.
struct FileKind {
  const char* article;
  const char* noun;
};

FileKind kind_of(uint16_t type) {
  switch (type) {
    case ET_DYN: return {"a", "shared object"};
    case ET_EXEC: return {"a", "program"};
    case ET_REL: return {"an", "object file"};
    case ET_CORE: return {"a", "core dump"};
    default: return {"an", "ELF file"};
  }
}

// A 16-bit field of the ELF header in the file's own byte order.
uint16_t field16(const unsigned char* at, unsigned char byte_order) {
  return byte_order == ELFDATA2MSB ? static_cast<uint16_t>(at[0] << 8 | at[1])
                                   : static_cast<uint16_t>(at[1] << 8 | at[0]);
}

// =============================================================================================
// [SECTION] Checking the file

// An open descriptor, closed with the object unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool read_at(int fd, void* into, size_t bytes, uint64_t offset) {
  auto* to = static_cast<unsigned char*>(into);
  while (bytes > 0) {
    const ssize_t n = pread(fd, to, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    bytes -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The end of a table of `count` entries of `size` bytes at `offset`, or nothing when it overflows.
std::optional<uint64_t> end_of(uint64_t offset, uint64_t count, uint64_t size) {
  uint64_t bytes = 0, end = 0;
  if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(offset, bytes, &end))
    return std::nullopt;
  return end;
}

std::string system_reason(int error) { return std::generic_category().message(error); }

// Why the file behind `fd` cannot be a module by its type alone, or nothing for a regular file
// (whose status is left in `st`).
std::optional<std::string> file_type_fault(int fd, struct stat& st) {
  if (fstat(fd, &st) != 0) return "cannot be read (" + system_reason(errno) + ")";
  if (S_ISDIR(st.st_mode)) return "is a directory, not a shared object";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return std::nullopt;
}

// Why the open file `fd` is not a complete shared object of this machine, as the rest of a sentence
// that starts with its path; nothing when it is one.
std::optional<std::string> module_file_fault(int fd) {
  struct stat st {};
  if (std::optional<std::string> fault = file_type_fault(fd, st)) return fault;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size == 0) return "is empty";
  const std::string this_machine = machine_name(kThisMachine);
  auto incomplete = [size](uint64_t needed) {
    return "is an incomplete shared object (" + std::to_string(size) + " bytes of at least " +
           std::to_string(needed) + ")";
  };
  const char* damaged = "is a damaged shared object (its ELF header does not hold together)";

  // The identification and the type and machine fields lie at the same place in every ELF file,
  // whatever its class and byte order, so another machine's file can be named as such.
  Ehdr header{};
  if (!read_at(fd, &header, std::min<uint64_t>(size, sizeof header), 0)) return "cannot be read";
  if (size < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "is not a shared object (not an ELF file)";
  constexpr uint64_t kIdentifiedBytes = 20;  // e_ident, e_type, e_machine
  if (size < kIdentifiedBytes) return incomplete(sizeof header);
  const unsigned char file_class = header.e_ident[EI_CLASS];
  const unsigned char byte_order = header.e_ident[EI_DATA];
  if ((file_class != ELFCLASS32 && file_class != ELFCLASS64) ||
      (byte_order != ELFDATA2LSB && byte_order != ELFDATA2MSB) || header.e_ident[EI_VERSION] != EV_CURRENT) {
    return damaged;
  }
  const auto raw = reinterpret_cast<const unsigned char*>(&header);
  const uint16_t type = field16(raw + 16, byte_order);
  const std::string machine = machine_name(field16(raw + 18, byte_order));
  const FileKind kind = kind_of(type);
  // A file of another class or byte order: "a 32-bit shared object (Intel 80386), not a 64-bit one
  // for x86-64".
  auto other_form = [&](const char* form, const char* wanted) {
    return "is a " + std::string(form) + " " + kind.noun + " (" + machine + "), not a " + wanted +
           " one for " + this_machine;
  };
  if (file_class != kThisClass) {
    return other_form(file_class == ELFCLASS32 ? "32-bit" : "64-bit",
                      kThisClass == ELFCLASS32 ? "32-bit" : "64-bit");
  }
  if (byte_order != kThisByteOrder) {
    return other_form(byte_order == ELFDATA2MSB ? "big-endian" : "little-endian",
                      kThisByteOrder == ELFDATA2MSB ? "big-endian" : "little-endian");
  }
  if (header.e_machine != kThisMachine) {
    return "is " + std::string(kind.article) + " " + kind.noun + " for another machine (" + machine +
           "), not " + this_machine;
  }
  if (type != ET_DYN) return "is " + std::string(kind.article) + " " + kind.noun + ", not a shared object";
  if (size < sizeof header) return incomplete(sizeof header);
  if (header.e_version != EV_CURRENT || header.e_ehsize != sizeof header ||
      header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM) {
    return damaged;
  }

  // Every segment within the file: the loadable ones are what dlopen maps and touches.
  const std::optional<uint64_t> headers_end = end_of(header.e_phoff, header.e_phnum, sizeof(Phdr));
  if (!headers_end) return damaged;
  if (*headers_end > size) return incomplete(*headers_end);
  std::vector<Phdr> segments(header.e_phnum);
  if (!read_at(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff)) return "cannot be read";
  uint64_t needed = *headers_end;
  bool loads = false;
  for (const Phdr& segment : segments) {
    const std::optional<uint64_t> end = end_of(segment.p_offset, 1, segment.p_filesz);
    if (!end || (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz)) return damaged;
    needed = std::max(needed, *end);
    loads = loads || segment.p_type == PT_LOAD;
  }
  if (!loads) return "is a damaged shared object (it has nothing to load)";

  // The section header table ends a linked file: a file cut anywhere loses it. With more sections
  // than the header's field holds, the count is in the first entry.
  if (header.e_shoff != 0) {
    if (header.e_shentsize != sizeof(Shdr)) return damaged;
    uint64_t sections = header.e_shnum;
    if (sections == 0) {
      Shdr first{};
      const std::optional<uint64_t> first_end = end_of(header.e_shoff, 1, sizeof first);
      if (!first_end) return damaged;
      if (*first_end > size) return incomplete(*first_end);
      if (!read_at(fd, &first, sizeof first, header.e_shoff)) return "cannot be read";
      sections = first.sh_size;
    }
    const std::optional<uint64_t> end = end_of(header.e_shoff, sections, sizeof(Shdr));
    if (!end) return damaged;
    needed = std::max(needed, *end);
  }
  if (needed > size) return incomplete(needed);
  return std::nullopt;
}

// The module file at `path`, open and checked; or why not, as a sentence that names the path.
std::expected<FileDescriptor, std::string> open_checked_module(const std::string& path) {
  // Found first without being opened for reading: opening a device can act on it (a tape rewinds)
  // and opening a FIFO can wait forever. Only a regular file is then opened, through the
  // descriptor that found it, so that it is the same file even if the path is replaced meanwhile.
  FileDescriptor found(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (found.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return std::unexpected(path + " does not exist");
    return std::unexpected(path + " cannot be opened (" + system_reason(error) + ")");
  }
  struct stat st {};
  if (std::optional<std::string> fault = file_type_fault(found.get(), st))
    return std::unexpected(path + " " + *fault);
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(found.get());
  FileDescriptor file(open(by_descriptor.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return std::unexpected(path + " cannot be opened (" + system_reason(errno) + ")");
  if (std::optional<std::string> fault = module_file_fault(file.get()))
    return std::unexpected(path + " " + *fault);
  return file;
}

// =============================================================================================
// [SECTION] Loading

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size())
    s.replace(i, from.size(), to);
}

FigureFaces figure_faces() {
  auto face = [](std::string_view bytes) {
    return FigureFace{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  };
  return {face(ORVANE_EMBEDDED(dejavu_sans)), face(ORVANE_EMBEDDED(dejavu_sans_bold)),
          face(ORVANE_EMBEDDED(dejavu_sans_mono))};
}

// One attempt: the renderer of the module at `path`, or why not.
std::expected<const FigureRenderer*, std::string> load_module(const std::string& path) {
  std::expected<FileDescriptor, std::string> file = open_checked_module(path);
  if (!file) return std::unexpected(file.error());
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file->get());
  void* module = dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    std::string said = why != nullptr ? why : by_descriptor + ": cannot be loaded";
    replace_all(said, by_descriptor, path);
    return std::unexpected(said);
  }
  // The loader knows the module by the name it was opened under and answers a later dlopen of the
  // same name with it. The descriptor therefore stays open while the module is loaded, which is for
  // good: were its number given to another file, opening that file by the same name would return
  // this module instead. (A module that is not ours stays mapped as well: unloading a library whose
  // initialisers ran is not worth the risk for the few kilobytes.)
  file->release();
  auto entry = reinterpret_cast<FigureRendererEntry>(dlsym(module, kFigureRendererSymbol));
  const FigureRenderer* renderer = entry != nullptr ? entry() : nullptr;
  if (renderer == nullptr || renderer->version != kFigureRendererVersion) {
    return std::unexpected(path + " is not this build's figure renderer");
  }
  const FigureFaces faces = figure_faces();
  renderer->install_fonts(&faces);
  return renderer;
}

// The directory the running program's file lies in, with its final slash.
std::string program_directory() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::vector<std::string>& places_also_looked_in() {
  static std::vector<std::string> places;
  return places;
}

}  // namespace

std::expected<const FigureRenderer*, std::string> load_figure_renderer_from(
    const std::vector<std::string>& directories) {
  std::string reasons;
  for (const std::string& directory : directories) {
    if (directory.empty()) continue;
    const std::string path = directory + (directory.back() == '/' ? "" : "/") + kFigureRendererFile;
    std::expected<const FigureRenderer*, std::string> loaded = load_module(path);
    if (loaded) return loaded;
    reasons += (reasons.empty() ? "" : "; ") + loaded.error();
  }
  if (reasons.empty()) reasons = "no place to look for " + std::string(kFigureRendererFile);
  return std::unexpected(reasons);
}

void look_for_figure_renderer_also_in(std::string directory) {
  places_also_looked_in().push_back(std::move(directory));
}

const FigureRenderer* figure_renderer() {
  static const std::expected<const FigureRenderer*, std::string> loaded = [] {
    std::vector<std::string> places{program_directory()};
    for (const std::string& place : places_also_looked_in()) places.push_back(place);
    return load_figure_renderer_from(places);
  }();
  if (!loaded) {
    static std::once_flag told;
    std::call_once(told, [] {
      const std::string text = "Orvane cannot draw figures: " + loaded.error() + "\n";
      std::fwrite(text.data(), 1, text.size(), stderr);
    });
    return nullptr;
  }
  return *loaded;
}

}  // namespace orvane::desktop
