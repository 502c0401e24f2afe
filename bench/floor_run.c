/* The floor of a whole run: the least a process can do that reads the
 * dataset and writes a report of the same size. It reads "Dat/ssh.dat" to
 * its end and writes 666 bytes to standard output and to "Dat/ssh.rez"
 * (created or replaced), then exits 0. Any failure exits 1.
 *
 * Built as is, it replaces "Dat/ssh.rez" the plain way: opened with
 * O_TRUNC, then written. On ext4 closing a file that was cut to nothing and
 * written again starts its write-back at once (the file system's guard for
 * programs that replace a file that way), which costs this process time
 * that sshsum does not spend: sshsum writes over the old report and cuts it
 * after the new bytes. Built with -DOVERWRITE_AND_CUT it writes its report
 * the same way, the stricter floor. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

enum { kReportBytes = 666 };

static int write_fully(int fd, const char *bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written <= 0)
      return 0;
    bytes += written;
    count -= (size_t)written;
  }
  return 1;
}

int main(void) {
  static char buffer[1 << 16];
  const int data = open("Dat/ssh.dat", O_RDONLY);
  if (data < 0)
    return 1;
  ssize_t count;
  while ((count = read(data, buffer, sizeof buffer)) > 0)
    ;
  if (count < 0 || close(data) != 0)
    return 1;
  char report[kReportBytes];
  memset(report, 'x', sizeof report);
#ifdef OVERWRITE_AND_CUT
  const int rez = open("Dat/ssh.rez", O_WRONLY | O_CREAT, 0666);
#else
  const int rez = open("Dat/ssh.rez", O_WRONLY | O_CREAT | O_TRUNC, 0666);
#endif
  if (rez < 0 || !write_fully(1, report, sizeof report) ||
      !write_fully(rez, report, sizeof report))
    return 1;
#ifdef OVERWRITE_AND_CUT
  if (ftruncate(rez, sizeof report) != 0)
    return 1;
#endif
  if (close(rez) != 0)
    return 1;
  return 0;
}
