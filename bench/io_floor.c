/* The floor that reading the input and writing the report impose: reads FILE whole, in
   large reads, then writes the finished report REPORT (mapped, not copied) in large writes.
     io_floor FILE REPORT > /dev/null */
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: io_floor FILE REPORT\n");
    return 2;
  }
  static char buffer[1 << 20];
  const int in = open(argv[1], O_RDONLY);
  long total = 0;
  ssize_t got;
  while (in >= 0 && (got = read(in, buffer, sizeof buffer)) > 0) total += got;
  const int report = open(argv[2], O_RDONLY);
  struct stat info;
  if (in < 0 || report < 0 || fstat(report, &info) != 0) return 1;
  const char* text = mmap(NULL, (size_t)info.st_size, PROT_READ, MAP_PRIVATE, report, 0);
  if (text == MAP_FAILED) return 1;
  for (off_t done = 0; done < info.st_size;) {
    const size_t size = info.st_size - done < (1 << 20) ? (size_t)(info.st_size - done) : 1 << 20;
    const ssize_t put = write(1, text + done, size);
    if (put <= 0) return 1;
    done += put;
  }
  return total == 0;
}
