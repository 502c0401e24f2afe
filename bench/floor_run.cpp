// The conversion floor of a whole run: the least a correct process can do
// that reads the dataset twice, converts its numbers, and writes a report
// of the same size. It reads "Dat/ssh.dat" twice, as a run reads the
// chosen file and then "ssh.dat" of its folder, and converts every token of
// both readings with fast_float::from_chars (tokens split at blanks, tabs,
// carriage returns and line feeds), summing each reading's values once. It
// then writes 666 bytes, the sums among them, to standard output and to
// "Dat/ssh.rez" (created or replaced), one write each, and exits 0. Any
// failure exits 1.
//
// Built as is, it replaces "Dat/ssh.rez" the plain way: opened with
// O_TRUNC, then written. Built with -DREPLACE_BY_RENAME it writes its
// report to a new file beside it, which then takes the name by rename, so
// that the old report stays whole until the new one is there.
#include <fast_float/fast_float.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

constexpr std::size_t kReportBytes = 666;

bool write_fully(int fd, const char *bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written <= 0)
      return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the file whole and sums the values of its tokens; false on a
// failure or a token that is no number.
bool read_and_sum(const char *name, double &sum) {
  static char buffer[1 << 17];
  const int data = open(name, O_RDONLY);
  if (data < 0)
    return false;
  std::size_t size = 0;
  ssize_t count;
  while (size < sizeof buffer &&
         (count = read(data, buffer + size, sizeof buffer - size)) > 0)
    size += static_cast<std::size_t>(count);
  if (close(data) != 0 || size == sizeof buffer)
    return false;
  const char *at = buffer;
  const char *const end = buffer + size;
  sum = 0.0;
  for (;;) {
    while (at < end && is_separator(*at))
      ++at;
    if (at == end)
      return true;
    const char *token_end = at;
    while (token_end < end && !is_separator(*token_end))
      ++token_end;
    double value;
    const fast_float::from_chars_result r =
        fast_float::from_chars(at, token_end, value);
    if (r.ec != std::errc() || r.ptr != token_end)
      return false;
    sum += value;
    at = token_end;
  }
}

} // namespace

int main() {
  double first = 0.0, second = 0.0;
  if (!read_and_sum("Dat/ssh.dat", first) ||
      !read_and_sum("Dat/ssh.dat", second))
    return 1;
  char report[kReportBytes + 1];
  std::memset(report, 'x', sizeof report);
  std::snprintf(report, sizeof report, "%.17g %.17g", first, second);
  report[std::strlen(report)] = 'x';
#ifdef REPLACE_BY_RENAME
  const int rez = open("Dat/.ssh.rez.new", O_WRONLY | O_CREAT | O_TRUNC, 0666);
#else
  const int rez = open("Dat/ssh.rez", O_WRONLY | O_CREAT | O_TRUNC, 0666);
#endif
  if (rez < 0 || !write_fully(1, report, kReportBytes) ||
      !write_fully(rez, report, kReportBytes))
    return 1;
  if (close(rez) != 0)
    return 1;
#ifdef REPLACE_BY_RENAME
  if (std::rename("Dat/.ssh.rez.new", "Dat/ssh.rez") != 0)
    return 1;
#endif
  return 0;
}
