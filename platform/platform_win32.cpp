// Windows: the real Win32 wildcard search comes from <windows.h>; files and standard
// output go through the C runtime's low-level calls in binary mode, since the program
// does its own text-mode translation on every platform.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "find_files.h"
#include "system.h"

// The MinGW start-up code must not expand wildcards: the pattern is the finder's.
extern "C" {
// Implements the platform layer on Win32 handles and C runtime descriptors. Reads, writes and
// opens pass through the runtime's descriptors, while sizes, identities and renames need the
// system handle, which _get_osfhandle() supplies for a descriptor. Failures that a caller must
// explain are left in errno, so functions that call Win32 directly set it themselves. Two handles
// count as the same file when volume serial number and file index agree. Threads are small heap
// records owned by whoever starts them until joinThread(), and Monitor builds a slim lock and its
// condition variables inside the object's own bytes.
int _dowildcard = 0;
}

namespace platform {

// Keeps the position after the last separator seen, so "C:\dir\*.txt" gives 7 and a drive-relative
// "C:*.txt" gives 2. Without a separator the result stays 0.
std::size_t folderPartLength(const char* pattern) {
  std::size_t length = 0;
  for (std::size_t index = 0; pattern[index] != '\0'; ++index) {
    char character = pattern[index];
    if (character == '\\' || character == '/' || character == ':') length = index + 1;
  }
  return length;
}

// The text lives in one static buffer, so the next call overwrites it. Call this before anything
// else can change the thread's last error.
const char* searchErrorText() {
  static char text[256];
  // Inserts are ignored because no arguments are passed for them. A failure returns 0, which
  // leaves an empty string after the trimming.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                GetLastError(), 0, text, sizeof text, nullptr);
  // The system's text ends with a full stop and CR LF, which the message adds itself.
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
    --length;
  }
  text[length] = '\0';
  return text;
}

// A short read is trusted nowhere here: the second read stays.
bool endsAtShortRead(const char*, std::uint64_t& device) {
  device = 0;
  return false;
}

FileFacts factsOfOpenFile(int file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  // Only a disk file has a size worth asking for; a pipe or console reports -1, which keeps it
  // apart from an empty file's 0.
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    return FileFacts{-1, 0};
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) return FileFacts{-1, 0};
  return FileFacts{static_cast<std::int64_t>(size.QuadPart), 0};
}

int openForReading(const char* path) {
  // _SH_DENYNO lets other programs keep the file open for reading and writing meanwhile.
  return _sopen(path, _O_RDONLY | _O_BINARY, _SH_DENYNO, _S_IREAD);
}

long readBytes(int file, char* into, std::size_t capacity) {
  // _read() takes no count above INT_MAX, so a larger capacity is cut down and the caller simply
  // gets fewer bytes than it had room for.
  unsigned count = capacity > INT_MAX ? INT_MAX : static_cast<unsigned>(capacity);
  return _read(file, into, count);
}

// The C runtime's reads wait for their bytes themselves.
bool awaitInput(int) {
  return true;
}

void closeFile(int file) {
  _close(file);
}

int standardInput() {
  // The program translates CR LF itself, so the runtime must not.
  _setmode(0, _O_BINARY);
  return 0;
}

const char* errorText(int errorNumber) {
  return std::strerror(errorNumber);
}

void prepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
}

bool writeStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    unsigned piece = count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    // Writes straight to descriptor 1, past the buffer of stdout, so text still held in that
    // buffer would come out later than these bytes. A partial write advances the pointer and the
    // loop sends the rest.
    int written = _write(1, bytes, piece);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void writeStandardError(const char* bytes, std::size_t count) {
  while (count > 0) {
    unsigned piece = count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    int written = _write(2, bytes, piece);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

const char nativeLineEnd[] = "\r\n";
// sizeof counts the terminating null, so 3 - 1 gives 2.
const std::size_t nativeLineEndLength = sizeof nativeLineEnd - 1;

namespace {

// The volume and file index of an open handle; false when the handle has none.
bool fileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& identity) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &identity);
}

}  // namespace

bool standardOutputIsTerminal() {
  DWORD mode;
  // GetConsoleMode() succeeds only for a console handle, so output redirected to a file or a pipe
  // gives false. The mode itself is not used.
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Compares identities rather than names, so a second path or a hard link to the output file is
// recognised too. Output to a pipe or console has no identity and ends the test at once.
bool readsStandardOutput(int file) {
  BY_HANDLE_FILE_INFORMATION output, input;
  return fileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), output) &&
         fileIdentity(reinterpret_cast<HANDLE>(_get_osfhandle(file)), input) &&
         input.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
         input.nFileIndexHigh == output.nFileIndexHigh &&
         input.nFileIndexLow == output.nFileIndexLow;
}

bool isStandardOutput(const char* path) {
  BY_HANDLE_FILE_INFORMATION output, file;
  if (!fileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), output)) return false;
  // Access 0 asks for the file's metadata only, so the open needs no read permission and full
  // sharing keeps it from disturbing other users of the file. The backup flag lets a folder be
  // opened as well.
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool same =
      fileIdentity(handle, file) && file.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
      file.nFileIndexHigh == output.nFileIndexHigh && file.nFileIndexLow == output.nFileIndexLow;
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return same;
}

namespace {

void fillIdentity(const BY_HANDLE_FILE_INFORMATION& found, FileIdentity& identity) {
  identity.regular = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.device = found.dwVolumeSerialNumber;
  // The index comes in two 32-bit halves: high 1 and low 5 make 4294967301. The high half must be
  // widened before the shift, or its bits would be lost.
  identity.inode = (static_cast<std::uint64_t>(found.nFileIndexHigh) << 32) | found.nFileIndexLow;
  identity.links = found.nNumberOfLinks;
  identity.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
  // A FILETIME counts units of 100 nanoseconds.
  identity.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
      found.ftLastWriteTime.dwLowDateTime);
}

bool identityOfHandle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION found;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return false;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A pipe or console is no error: it yields the default identity, whose regular flag is false,
    // and the caller must look at that flag.
    identity = FileIdentity{};
    return true;
  }
  if (!GetFileInformationByHandle(handle, &found)) {
    errno = EIO;
    return false;
  }
  fillIdentity(found, identity);
  return true;
}

}  // namespace

bool identityOfOpenFile(int file, FileIdentity& identity) {
  return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(file)), identity);
}

bool identityOfPath(const char* path, FileIdentity& identity) {
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return false;
  }
  bool found = identityOfHandle(handle, identity);
  CloseHandle(handle);
  return found;
}

// The system follows a link when the file is opened; the path stays the one given.
bool followLinks(const char* path, char* into, std::size_t capacity) {
  std::size_t length = std::strlen(path);
  if (length + 1 > capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(into, path, length + 1);
  return true;
}

long readBytesAt(int file, char* into, std::size_t capacity, std::int64_t offset) {
  // This moves the file's position, so a later readBytes() on the same descriptor goes on after
  // the bytes read here.
  if (_lseeki64(file, offset, SEEK_SET) < 0) return -1;
  return readBytes(file, into, capacity);
}

// Fills the last six characters in place, so the path must be writable and at least that long; on
// success it holds the name created.
int createNewFile(char* path) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char* letters = path + std::strlen(path) - 6;
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (int index = 0; index < 6; ++index) {
      // Each step uses the bits from 16 up, as the low bits of such a generator repeat quickly. A
      // seed of 0 becomes 12345, giving '0', then 3554416254, giving 54236 % 36 = 20, which is
      // 'k'.
      seed = seed * 1103515245u + 12345u;
      letters[index] = digits[(seed >> 16) % 36];
    }
    int file =
        _sopen(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    // _O_EXCL makes the open fail with EEXIST for a name already taken, and only that is worth
    // another name. After 100 taken names the result is -1, with errno still EEXIST.
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

bool writeBytes(int file, const char* bytes, std::size_t count) {
  while (count > 0) {
    unsigned piece = count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    int written = _write(file, bytes, piece);
    if (written < 0) return false;
    // A write of nothing sets no error of its own, and repeating it could loop forever, so it is
    // reported as a full disk.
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
  return _commit(file) == 0;
}

// Owners and POSIX modes do not apply here; the attributes follow in replaceFile().
bool copyAccess(int, int) {
  return true;
}

bool replaceFile(const char* replacement, const char* target) {
  // Read before the move, since afterwards the target's name belongs to the replacement with its
  // own attributes.
  DWORD attributes = GetFileAttributesA(target);
  if (!MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
  }
  // The contents are already in place here, so a failure to restore the attributes does not turn
  // the result into false.
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(target, attributes);
  return true;
}

void removeFile(const char* path) {
  DeleteFileA(path);
}

bool toSystemText(const char* utf8, char* into, std::size_t capacity) {
  // The first call only measures. Length -1 makes the count include the terminating null, and
  // malformed UTF-8 gives 0 and so false.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &text[0], wide);
  BOOL lost = FALSE;
  // Best-fit mapping is off, so a character missing from the code page sets `lost` instead of
  // quietly becoming a similar letter and naming another file. Too small a buffer returns 0.
  int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, into,
                                    static_cast<int>(capacity), nullptr, &lost);
  return written > 0 && !lost;
}

int processorCount() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

struct Thread {
  HANDLE handle;
  void (*work)(void*);
  void* context;
};

namespace {
// Started by the C runtime's own call, so that the runtime's calls work in the thread.
unsigned __stdcall runThread(void* thread) {
  Thread* own = static_cast<Thread*>(thread);
  own->work(own->context);
  return 0;
}
}  // namespace

Thread* startThread(void (*work)(void* context), void* context) {
  Thread* thread = new (std::nothrow) Thread{nullptr, work, context};
  if (thread == nullptr) return nullptr;
  // The flag makes the size the reserved address space rather than memory committed at once.
  std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(threadStackSize), runThread,
                                         thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle != 0) {
    // Stored when the thread may already be running, which does no harm because runThread() reads
    // only `work` and `context`.
    thread->handle = reinterpret_cast<HANDLE>(handle);
    return thread;
  }
  delete thread;
  return nullptr;
}

// Call once for each started thread. The record is freed only after the wait, as the thread reads
// it when it starts.
void joinThread(Thread* thread) {
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  delete thread;
}

namespace {
struct MonitorState {
  SRWLOCK lock;
  CONDITION_VARIABLE signals[Monitor::signals];
};
static_assert(sizeof(MonitorState) <= Monitor::room, "the room holds the lock and condition");
MonitorState& stateOf(unsigned char* room) {
  return *reinterpret_cast<MonitorState*>(room);
}
}  // namespace

Monitor::Monitor() {
  // Constructs the state in the object's own bytes, so no allocation can fail; the static_assert
  // above keeps it within the room.
  MonitorState* state = new (state_) MonitorState;
  InitializeSRWLock(&state->lock);
  for (CONDITION_VARIABLE& signal : state->signals) InitializeConditionVariable(&signal);
}

// Neither a slim lock nor a condition holds anything to free.
Monitor::~Monitor() {}

// The lock is not recursive: a thread that enters again while holding it waits for itself forever.
void Monitor::enter() {
  AcquireSRWLockExclusive(&stateOf(state_).lock);
}

void Monitor::leave() {
  ReleaseSRWLockExclusive(&stateOf(state_).lock);
}

void Monitor::wait(int signal) {
  // Releases the lock and falls asleep as one step, so a signal sent under the lock cannot slip in
  // between. Wake-ups may come without a signal, so callers test their condition again in a loop.
  // `signal` indexes the array unchecked and must be 0 to 2.
  SleepConditionVariableSRW(&stateOf(state_).signals[signal], &stateOf(state_).lock, INFINITE, 0);
}

void Monitor::signalAll(int signal) {
  WakeAllConditionVariable(&stateOf(state_).signals[signal]);
}

void Monitor::signalOne(int signal) {
  WakeConditionVariable(&stateOf(state_).signals[signal]);
}

}  // namespace platform
