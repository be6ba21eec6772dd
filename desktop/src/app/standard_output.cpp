// Standard output with its failures kept: stdio forgets why a write failed once the buffer it could
// not flush is dropped, so the first failure's reason is held here until the close reports it.
#include "desktop/src/app/standard_output.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/src/app_info.hpp"

namespace orvane::desktop {

namespace {

int first_error = 0;  // errno of the first failed write or flush; 0 while none failed

void remember(int error) {
  if (first_error == 0) first_error = error;
}

}  // namespace

void keep_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself: those below it are open by now.
    const int null = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

void write_stdout(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) remember(errno);
}

void flush_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0) remember(errno);
}

bool stdout_failed() { return first_error != 0 || std::ferror(stdout) != 0; }

int close_stdout(int status) {
  const bool pending = __fpending(stdout) != 0;
  bool lost = stdout_failed();
  errno = 0;
  // Standard output is open here: keep_standard_descriptors put /dev/null on it if the program was
  // started without it. Only when /dev/null itself could not be opened (a bare chroot) is the
  // descriptor still closed, and then a run that printed nothing (a window run) lost nothing: its
  // close's EBADF is no failed write.
  if (std::fclose(stdout) != 0 && (pending || errno != EBADF)) {
    lost = true;
    remember(errno);
  }
  if (!lost) return status;
  std::string line = app_id() + ": write error";
  if (first_error != 0) line += std::string(": ") + std::strerror(first_error);
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status == 0 ? 1 : status;
}

}  // namespace orvane::desktop
