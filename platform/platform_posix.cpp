// POSIX stand-in for the Win32 wildcard search and the console's byte streams.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "find_files.h"
#include "system.h"

namespace {

// One matching entry: where its name starts in Search::names, its d_type, and its first
// bytes as a number that orders as they do.
struct Match {
  std::size_t nameStart;
  unsigned char type;
  std::uint64_t prefix;
};

// A name's first 8 bytes, the first one highest, zeros after its end: two names whose
// prefixes differ are in the order of their bytes, as strcmp() orders them.
std::uint64_t prefixOf(const char* name) {
  std::uint64_t prefix = 0;
  std::size_t index = 0;
  for (; index < 8 && name[index] != '\0'; ++index)
    prefix = (prefix << 8) | static_cast<unsigned char>(name[index]);
  return index < 8 ? prefix << (8 * (8 - index)) : prefix;
}

// One search: the matching names, sorted by their bytes, and where the walk stands.
struct Search {
  std::string folder;          // folder part of the pattern, "/" included; may be empty
  std::string names;           // matching names, each NUL-terminated
  std::vector<Match> matches;  // in the order of their names' bytes
  std::size_t nextIndex = 0;
};

// Why the last search call failed: the Win32 code and the errno behind it.
DWORD lastSearchError = 0;
int lastSearchErrno = 0;

void failSearch(DWORD code, int errorNumber) {
  lastSearchError = code;
  lastSearchErrno = errorNumber;
}

// The Win32 code for an errno of opendir(3) or readdir(3).
DWORD searchErrorOf(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Lists the folder's entries that match `wildcard`; false, with the reason recorded, if
// the folder cannot be read.
bool collectMatches(Search& search, const char* wildcard) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(
      opendir(search.folder.empty() ? "." : search.folder.c_str()), closedir);
  if (folder == nullptr) {
    failSearch(searchErrorOf(errno), errno);
    return false;
  }
  for (;;) {
    errno = 0;
    dirent* entry = readdir(folder.get());
    if (entry == nullptr) break;
    if (fnmatch(wildcard, entry->d_name, 0) != 0) continue;
    search.matches.push_back(Match{search.names.size(), entry->d_type, prefixOf(entry->d_name)});
    search.names.append(entry->d_name, std::strlen(entry->d_name) + 1);
  }
  if (errno != 0) {
    failSearch(searchErrorOf(errno), errno);
    return false;
  }
  // A folder of many files sorts them by their prefixes, most of which differ.
  const char* names = search.names.c_str();
  std::sort(search.matches.begin(), search.matches.end(),
            [names](const Match& left, const Match& right) {
              if (left.prefix != right.prefix) return left.prefix < right.prefix;
              return std::strcmp(names + left.nameStart, names + right.nameStart) < 0;
            });
  return true;
}

// The d_type of a file's status.
unsigned char typeOf(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return S_ISSOCK(mode) ? DT_SOCK : DT_UNKNOWN;
}

// A name without wildcards matches only itself: it is looked up, not searched for, as
// Win32 does. A shell that expands a wildcard passes thousands of such names. False,
// and nothing found, when the listing must tell why the name is not there.
bool findLiteral(Search& search, const char* name) {
  if (std::strpbrk(name, "*?[\\") != nullptr) return false;
  const char* folder = search.folder.empty() ? "." : search.folder.c_str();
  struct stat status;
  std::string path = search.folder + name;
  if (lstat(path.c_str(), &status) != 0 || access(folder, R_OK) != 0) return false;
  search.matches.push_back(Match{0, typeOf(status.st_mode), 0});
  search.names.assign(name, std::strlen(name) + 1);
  return true;
}

// The attributes Win32 would give the entry: a directory, a link (a reparse point), a
// FIFO, device or socket (a device), or a plain file. A link is a directory by what it
// points to, as stat(2) follows it.
DWORD attributesOf(const Search& search, const char* name, unsigned char type) {
  if (type == DT_DIR) return FILE_ATTRIBUTE_DIRECTORY;
  if (type == DT_REG) return FILE_ATTRIBUTE_NORMAL;
  if (type != DT_UNKNOWN && type != DT_LNK) return FILE_ATTRIBUTE_DEVICE;
  std::string path = search.folder + name;
  struct stat status;
  bool found = stat(path.c_str(), &status) == 0;
  DWORD link = type == DT_LNK ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (found && S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | link;
  if (link != 0) return link;
  return found && S_ISREG(status.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

// Fills `found` with the search's next entry; false when none is left.
bool fillNext(Search& search, WIN32_FIND_DATAA* found) {
  if (search.nextIndex >= search.matches.size()) {
    failSearch(ERROR_NO_MORE_FILES, 0);
    return false;
  }
  const Match& match = search.matches[search.nextIndex++];
  const char* name = search.names.c_str() + match.nameStart;
  std::memset(found, 0, sizeof *found);
  // Linux names are at most 255 bytes, so they always fit cFileName; the memset above
  // ends them, where strncpy would pad all 260 bytes again.
  std::memcpy(found->cFileName, name, std::min(std::strlen(name), sizeof found->cFileName - 1));
  found->dwFileAttributes = attributesOf(search, name, match.type);
  return true;
}

std::unique_ptr<Search> startSearch(const char* pattern) {
  std::size_t folderLength = platform::folderPartLength(pattern);
  const char* wildcard = pattern + folderLength;
  if (*wildcard == '\0') {
    failSearch(ERROR_FILE_NOT_FOUND, ENOENT);
    return nullptr;
  }
  auto search = std::make_unique<Search>();
  search->folder.assign(pattern, folderLength);
  if (!findLiteral(*search, wildcard) && !collectMatches(*search, wildcard)) return nullptr;
  if (search->matches.empty()) {
    failSearch(ERROR_FILE_NOT_FOUND, ENOENT);
    return nullptr;
  }
  return search;
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
  try {
    std::unique_ptr<Search> search = startSearch(pattern);
    if (search == nullptr || !fillNext(*search, found)) return INVALID_HANDLE_VALUE;
    return search.release();
  } catch (const std::bad_alloc&) {
    failSearch(ERROR_NOT_ENOUGH_MEMORY, ENOMEM);
    return INVALID_HANDLE_VALUE;
  }
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found) {
  if (search == nullptr || search == INVALID_HANDLE_VALUE) {
    failSearch(ERROR_NO_MORE_FILES, 0);
    return 0;
  }
  try {
    return fillNext(*static_cast<Search*>(search), found) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    failSearch(ERROR_NOT_ENOUGH_MEMORY, ENOMEM);
    return 0;
  }
}

DWORD GetLastError() {
  return lastSearchError;
}

BOOL FindClose(HANDLE search) {
  if (search == nullptr || search == INVALID_HANDLE_VALUE) return 0;
  delete static_cast<Search*>(search);
  return 1;
}

namespace platform {
namespace {

// Waits until the file is ready for `events`; false when the wait fails.
bool awaitReady(int file, short events) {
  pollfd ready{file, events, 0};
  int count;
  do {
    count = poll(&ready, 1, -1);
  } while (count < 0 && errno == EINTR);
  return count > 0;
}

}  // namespace

std::size_t folderPartLength(const char* pattern) {
  const char* slash = std::strrchr(pattern, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - pattern) + 1;
}

const char* searchErrorText() {
  return std::strerror(lastSearchErrno);
}

bool endsAtShortRead(const char* folder, std::uint64_t& device) {
  // Local file systems whose reads of a regular file come up short only at its end.
  static constexpr unsigned long local[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0x794C7630,  // overlayfs, over one of these
  };
  const char* path = folder[0] != '\0' ? folder : ".";
  struct statfs system;
  struct stat status;
  if (statfs(path, &system) != 0 || stat(path, &status) != 0) return false;
  device = static_cast<std::uint64_t>(status.st_dev);
  unsigned long type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFu;
  return std::find(std::begin(local), std::end(local), type) != std::end(local);
}

FileFacts factsOfOpenFile(int file) {
  struct stat status;
  if (fstat(file, &status) != 0) return FileFacts{-1, 0};
  std::int64_t size = S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : -1;
  return FileFacts{size, static_cast<std::uint64_t>(status.st_dev)};
}

int openForReading(const char* path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, which may never come. It
  // stays set: regular files ignore it, and a read that would wait says so instead.
  int file;
  do {
    file = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (file < 0 && errno == EINTR);
  return file;
}

long readBytes(int file, char* into, std::size_t capacity) {
  ssize_t count;
  do {
    count = read(file, into, capacity);
  } while (count < 0 && errno == EINTR);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return readWouldWait;
  return static_cast<long>(count);
}

bool awaitInput(int file) {
  // A writer that goes away wakes the wait too: the next read then ends the input.
  return awaitReady(file, POLLIN);
}

void closeFile(int file) {
  close(file);
}

int standardInput() {
  return STDIN_FILENO;
}

const char* errorText(int errorNumber) {
  return std::strerror(errorNumber);
}

void prepareStandardOutput() {
  // A closed standard output must stay unwritable: the first file opened would take its
  // number otherwise. A read-only /dev/null there refuses every write.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
    int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (placeholder >= 0 && placeholder != STDOUT_FILENO) {
      dup2(placeholder, STDOUT_FILENO);
      close(placeholder);
    }
  }
}

void writeStandardError(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDERR_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

const char nativeLineEnd[] = "\n";
const std::size_t nativeLineEndLength = sizeof nativeLineEnd - 1;

bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

namespace {

// Standard output is looked at once: a pipe, a terminal or /dev/null costs no call per
// file after that.
struct Output {
  bool regular;
  struct stat status;
};
const Output& standardOutput() {
  static const Output output = [] {
    Output found{};
    found.regular = fstat(STDOUT_FILENO, &found.status) == 0 && S_ISREG(found.status.st_mode);
    return found;
  }();
  return output;
}

bool isOutput(const struct stat& file) {
  const Output& output = standardOutput();
  return output.regular && file.st_dev == output.status.st_dev &&
         file.st_ino == output.status.st_ino;
}

}  // namespace

bool readsStandardOutput(int file) {
  struct stat status;
  return standardOutput().regular && fstat(file, &status) == 0 && isOutput(status);
}

bool isStandardOutput(const char* path) {
  struct stat file;
  return standardOutput().regular && stat(path, &file) == 0 && isOutput(file);
}

bool writeStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A parent made it non-blocking: wait until it takes bytes again.
      if (!awaitReady(STDOUT_FILENO, POLLOUT)) return false;
      continue;
    }
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

namespace {

void fillIdentity(const struct stat& status, FileIdentity& identity) {
  identity.regular = S_ISREG(status.st_mode);
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The folder part of a path, "." for none, into `into`; false when it does not fit.
bool folderOf(const char* path, char* into, std::size_t capacity) {
  std::size_t length = folderPartLength(path);
  if (length == 0) {
    std::memcpy(into, ".", 2);
    return true;
  }
  if (length + 1 > capacity) return false;
  std::memcpy(into, path, length);
  into[length] = '\0';
  return true;
}

}  // namespace

bool identityOfOpenFile(int file, FileIdentity& identity) {
  struct stat status;
  if (fstat(file, &status) != 0) return false;
  fillIdentity(status, identity);
  return true;
}

bool identityOfPath(const char* path, FileIdentity& identity) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  fillIdentity(status, identity);
  return true;
}

bool followLinks(const char* path, char* into, std::size_t capacity) {
  char found[PATH_MAX];
  if (realpath(path, found) == nullptr) return false;
  std::size_t length = std::strlen(found);
  if (length + 1 > capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(into, found, length + 1);
  return true;
}

long readBytesAt(int file, char* into, std::size_t capacity, std::int64_t offset) {
  ssize_t count;
  do {
    count = pread(file, into, capacity, static_cast<off_t>(offset));
  } while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

int createNewFile(char* path) {
  // mkostemp makes it 0600 and opens it O_EXCL: no other file is ever taken over.
  return mkostemp(path, O_CLOEXEC);
}

bool writeBytes(int file, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(file, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool syncFile(int file) {
  return fsync(file) == 0;
}

bool copyAccess(int from, int to) {
  struct stat status;
  if (fstat(from, &status) != 0) return false;
  // The owner first: a change of owner clears the set-user and set-group bits.
  if (geteuid() == 0 && fchown(to, status.st_uid, status.st_gid) != 0) return false;
  return fchmod(to, status.st_mode & 07777) == 0;
}

bool replaceFile(const char* replacement, const char* target) {
  if (rename(replacement, target) != 0) return false;
  char folder[PATH_MAX];
  if (!folderOf(target, folder, sizeof folder)) return true;
  int handle = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return true;
  // The rename is done; a folder that cannot be synced keeps it all the same.
  fsync(handle);
  close(handle);
  return true;
}

void removeFile(const char* path) {
  unlink(path);
}

bool toSystemText(const char* utf8, char* into, std::size_t capacity) {
  std::size_t length = std::strlen(utf8);
  if (length + 1 > capacity) return false;
  std::memcpy(into, utf8, length + 1);
  return true;
}

int processorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

struct Thread {
  pthread_t handle;
  void (*work)(void*);
  void* context;
};

namespace {
// ThreadSanitizer takes a descriptor for the process's: two jobs' descriptor 3, each
// in a table of its own, would be one to it, and their reads a race.
#if defined(__SANITIZE_THREAD__)
#define QUIBRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUIBRA_THREAD_SANITIZER 1
#endif
#endif

void* runThread(void* thread) {
  Thread* own = static_cast<Thread*>(thread);
#if defined(__linux__) && !defined(QUIBRA_THREAD_SANITIZER)
  // Threads that share a table of file descriptors take its lock for every open and
  // close: a job of small files does little else. Each job opens and closes its own
  // files, and the copy keeps the standard streams. Without it, the job shares the table.
  unshare(CLONE_FILES);
#endif
  own->work(own->context);
  return nullptr;
}
}  // namespace

Thread* startThread(void (*work)(void* context), void* context) {
  Thread* thread = new (std::nothrow) Thread{pthread_t(), work, context};
  if (thread == nullptr) return nullptr;
  pthread_attr_t attributes;
  bool started = pthread_attr_init(&attributes) == 0;
  if (started) {
    pthread_attr_setstacksize(&attributes, threadStackSize);
    started = pthread_create(&thread->handle, &attributes, runThread, thread) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (started) return thread;
  delete thread;
  return nullptr;
}

void joinThread(Thread* thread) {
  pthread_join(thread->handle, nullptr);
  delete thread;
}

namespace {
struct MonitorState {
  pthread_mutex_t lock;
  pthread_cond_t signals[Monitor::signals];
};
static_assert(sizeof(MonitorState) <= Monitor::room, "the room holds the lock and condition");
MonitorState& stateOf(unsigned char* room) {
  return *reinterpret_cast<MonitorState*>(room);
}
}  // namespace

Monitor::Monitor() {
  MonitorState* state = new (state_) MonitorState;
  pthread_mutexattr_t kind;
  pthread_mutexattr_init(&kind);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
  // The jobs hold the lock for a few instructions at a time: a job that finds it taken
  // spins a little before it sleeps, where a sleep and a wake cost microseconds.
  pthread_mutexattr_settype(&kind, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
  pthread_mutex_init(&state->lock, &kind);
  pthread_mutexattr_destroy(&kind);
  for (pthread_cond_t& signal : state->signals) pthread_cond_init(&signal, nullptr);
}

Monitor::~Monitor() {
  for (pthread_cond_t& signal : stateOf(state_).signals) pthread_cond_destroy(&signal);
  pthread_mutex_destroy(&stateOf(state_).lock);
}

void Monitor::enter() {
  pthread_mutex_lock(&stateOf(state_).lock);
}

void Monitor::leave() {
  pthread_mutex_unlock(&stateOf(state_).lock);
}

void Monitor::wait(int signal) {
  pthread_cond_wait(&stateOf(state_).signals[signal], &stateOf(state_).lock);
}

void Monitor::signalAll(int signal) {
  pthread_cond_broadcast(&stateOf(state_).signals[signal]);
}

void Monitor::signalOne(int signal) {
  pthread_cond_signal(&stateOf(state_).signals[signal]);
}

}  // namespace platform
