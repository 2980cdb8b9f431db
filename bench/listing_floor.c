/* The floor of a whole korvix-asm job for the benchmark: the file work that
 * any two-pass assembler writing a listing cannot avoid, and nothing else.
 *
 *   listing_floor SOURCE LISTING BYTES
 *
 creates a fresh file beside LISTING, reads SOURCE twice from start to end,
 * as the two passes do, writes BYTES bytes (the size of the listing korvix-asm
 * wrote for that source) to the fresh file and renames it over LISTING. The
 * file steps are those korvix-asm takes for its listing, in its order
 * (src/core/disk_file_access.cpp): the earlier listing looked at for its
 * permission bits, a hidden temporary ".NAME.XXXXXX.tmp" created with
 * O_CREAT | O_EXCL | O_NOFOLLOW and given those bits; the source opened, its
 * size taken and read to that size in 64 KiB blocks, twice; the temporary
 * written in 64 KiB blocks, closed without fsync and renamed over LISTING,
 * so that the file system frees the earlier file in the same way. Nothing is
 * parsed, looked up or formatted, and the HEX file is not written.
 *
 * Exit status 0, or 2 with a message when a file cannot be read or written. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

enum { BlockSize = 1 << 16, RandomCharacters = 6, NameAttempts = 100 };

static char block[BlockSize];
static char temporary[4096];
static int temporary_created;

/* Removes the temporary, if any: a failed run leaves no file of its own. */
static void fail(const char* action, const char* path) {
  fprintf(stderr, "listing_floor: %s %s: %s\n", action, path, strerror(errno));
  if (temporary_created) unlink(temporary);
  exit(2);
}

static void read_whole(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) fail("cannot open", path);
  struct stat info;
  if (fstat(descriptor, &info) != 0) fail("cannot open", path);
  /* A regular file up to the size it had at open, without the read that
   * finds its end; anything else to its end. */
  const int sized = S_ISREG(info.st_mode) && info.st_size > 0;
  unsigned long long remaining = sized ? (unsigned long long)info.st_size : ~0ULL;
  while (remaining > 0) {
    const size_t want = remaining < sizeof block ? (size_t)remaining : sizeof block;
    const ssize_t got = read(descriptor, block, want);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (sized) remaining -= (unsigned long long)got;
  }
  if (close(descriptor) != 0) fail("cannot close", path);
}

/* ".NAME.XXXXXX.tmp" in the folder of path, XXXXXX from A-Z, a-z and 0-9. */
static void temporary_name(const char* path, char* name, size_t capacity) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[RandomCharacters];
  if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random) fail("cannot draw a name for", path);
  char characters[RandomCharacters + 1];
  for (int i = 0; i < RandomCharacters; ++i) characters[i] = alphabet[random[i] % (sizeof alphabet - 1)];
  characters[RandomCharacters] = '\0';
  const char* slash = strrchr(path, '/');
  const int folder = slash ? (int)(slash - path + 1) : 0;
  const int length = snprintf(name, capacity, "%.*s.%s.%s.tmp", folder, path, path + folder, characters);
  if (length < 0 || (size_t)length >= capacity) {
    errno = ENAMETOOLONG;
    fail("cannot write", path);
  }
}

static int create_fresh(const char* path) {
  struct stat earlier;
  const int replaces = lstat(path, &earlier) == 0 && S_ISREG(earlier.st_mode);
  int descriptor = -1;
  for (int attempt = 0; attempt < NameAttempts && descriptor < 0; ++attempt) {
    temporary_name(path, temporary, sizeof temporary);
    descriptor = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) fail("cannot write", temporary);
  }
  if (descriptor < 0) fail("no free temporary name beside", path);
  temporary_created = 1;
  if (replaces && fchmod(descriptor, earlier.st_mode & 0777) != 0) fail("cannot write", temporary);
  return descriptor;
}

static void write_and_rename(int descriptor, const char* path, unsigned long long bytes) {
  /* Listing-like bytes, though their value costs nothing either way. */
  memset(block, ' ', sizeof block);
  for (size_t i = 78; i + 1 < sizeof block; i += 80) memcpy(block + i, "\r\n", 2);
  while (bytes > 0) {
    const size_t chunk = bytes < sizeof block ? (size_t)bytes : sizeof block;
    const ssize_t done = write(descriptor, block, chunk);
    if (done < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", temporary);
    }
    bytes -= (unsigned long long)done;
  }
  if (close(descriptor) != 0) fail("cannot write", temporary);
  if (rename(temporary, path) != 0) fail("cannot replace", path);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: listing_floor SOURCE LISTING BYTES\n");
    return 2;
  }
  char* end = NULL;
  errno = 0;
  const unsigned long long bytes = strtoull(argv[3], &end, 10);
  if (errno != 0 || end == argv[3] || *end != '\0') {
    fprintf(stderr, "listing_floor: not a byte count: %s\n", argv[3]);
    return 2;
  }
  const int listing = create_fresh(argv[2]);
  read_whole(argv[1]);
  read_whole(argv[1]);
  write_and_rename(listing, argv[2], bytes);
  return 0;
}
