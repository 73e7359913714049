// The operating system as the checker sees it: raw file input, standard output and the
// heap. Our own names on every platform, so that no system header reaches the checker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Length of the folder part of a path or a wildcard pattern, its last separator included
// (0: none); the separators are the platform's.
std::size_t folderPartLength(const char* pattern);

// Opens a file for reading, sharing read and write access; -1 and errno when it fails.
// The open itself never waits, not even for a FIFO that no program writes to.
int openForReading(const char* path);
// True when a read of a plain file in `folder` ("" for the current one) that comes up
// short marks its end, so that no second read is needed: a local file system known to
// behave so, and the folder's own device, on which alone that holds. One call per folder.
bool endsAtShortRead(const char* folder, std::uint64_t& device);
// What an open file's status tells before it is read.
struct FileFacts {
  std::int64_t size;     // -1 when it has none that can be known: a pipe, a terminal
  std::uint64_t device;  // 0 where the platform does not say
};
FileFacts factsOfOpenFile(int file);
// readBytes() when the input has nothing yet and a read would wait for it: a FIFO or
// a terminal whose writer has not written.
constexpr long readWouldWait = -2;
// Reads up to `capacity` bytes untranslated: >0 bytes, 0 at the end, readWouldWait,
// or -1 and errno on an error.
long readBytes(int file, char* into, std::size_t capacity);
// Waits until a read of the file would not wait; false and errno if it cannot.
bool awaitInput(int file);
void closeFile(int file);
// Standard input, for reading as a file; it is never closed.
int standardInput();

// The system's text for an error number, in the C locale's words.
const char* errorText(int errorNumber);

// Makes standard output take bytes as given (no translation of its own).
void prepareStandardOutput();
// Writes all bytes to standard output, waiting while it is full; false when it refuses
// them for good.
bool writeStandardOutput(const char* bytes, std::size_t count);
// Writes the bytes to standard error as far as it takes them.
void writeStandardError(const char* bytes, std::size_t count);
// The line end of this platform's text files, for what is written without the report's
// own CR LF: "\n", or "\r\n" on Windows.
extern const char nativeLineEnd[];
extern const std::size_t nativeLineEndLength;
// True when standard output is a terminal.
bool standardOutputIsTerminal();
// True when the open file is the regular file that standard output writes to.
bool readsStandardOutput(int file);
// True when the file at `path` is the regular file that standard output writes to.
bool isStandardOutput(const char* path);

// UTF-8 text, as a configuration file holds it, in the system's own text for file
// names (the ANSI code page on Windows), into `into`; false for a text that it cannot
// hold or that does not fit.
bool toSystemText(const char* utf8, char* into, std::size_t capacity);

// What --fix needs to replace a file whole: at every moment its path holds either the
// whole old text or the whole new one.
struct FileIdentity {
  bool regular = false;  // a regular file, not a FIFO, a device or a folder
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file index on Windows
  std::uint64_t links = 0;  // its hard links
  std::int64_t size = 0;
  std::int64_t modified = 0;  // the last write, in the platform's finest unit
  bool isSameAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified;
  }
};
// False and errno when the status cannot be had.
bool identityOfOpenFile(int file, FileIdentity& identity);
bool identityOfPath(const char* path, FileIdentity& identity);
// The path of the file that `path` names once its symbolic links are followed, into
// `into`; false and errno when it cannot be found or does not fit.
bool followLinks(const char* path, char* into, std::size_t capacity);
// Reads up to `capacity` bytes from `offset` on, untranslated; as readBytes().
long readBytesAt(int file, char* into, std::size_t capacity, std::int64_t offset);
// Creates a new file at `path`, whose last six characters, "XXXXXX", it replaces with
// ones that make it new, writable by its owner alone; -1 and errno when it cannot.
int createNewFile(char* path);
// Writes all of the bytes; false and errno when the file takes them not all.
bool writeBytes(int file, const char* bytes, std::size_t count);
// Sends what the file holds to its disk; false and errno.
bool syncFile(int file);
// Gives `to` the permissions of `from` and, where the program may give it, its owner;
// false and errno.
bool copyAccess(int from, int to);
// Puts `replacement` in the place of `target` in one step, and syncs the folder after
// it where the platform can; false and errno.
bool replaceFile(const char* replacement, const char* target);
void removeFile(const char* path);

// The threads of a run's jobs, with small stacks, and the lock that they share.
// The stack of each thread that startThread() starts.
constexpr std::size_t threadStackSize = 1024 * 1024;
// How many processors the process may run on, at least 1.
int processorCount();
struct Thread;
// Starts a thread that runs work(context); null when none can be started.
Thread* startThread(void (*work)(void* context), void* context);
// Waits for the thread to end, and frees what it held.
void joinThread(Thread* thread);

// A lock, and signals for which its holder may wait: a few, so that a signal wakes only
// the holders that wait for what it tells.
class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void enter();
  void leave();
  // Leaves the lock, waits for signal `signal` (or wakes without one) and holds the lock
  // again.
  void wait(int signal = 0);
  // Wakes every holder that waits for signal `signal`.
  void signalAll(int signal = 0);
  // Wakes at least one holder that waits for signal `signal`, where one does.
  void signalOne(int signal);

  static constexpr int signals = 3;
  // Room for the platform's own lock and conditions.
  static constexpr std::size_t room = 256;

 private:
  alignas(16) unsigned char state_[room];
};

// Heap allocation that yields null, never an exception, when no memory is left.
void* allocateMemory(std::size_t bytes);
void releaseMemory(void* block);
// Test seam: the hook decides every allocation until it is reset with null.
using AllocationHook = void* (*)(std::size_t bytes);
void setAllocationHook(AllocationHook hook);

}  // namespace platform
