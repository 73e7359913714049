// A scratch folder that tests fill with files and that is removed afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Makes a uniquely named folder under /tmp when constructed and deletes it with its contents when
// destroyed; write and makeFolder take names relative to it.
class TempFolder {
 public:
  TempFolder() {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/quibra-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }
  void makeFolder(const std::string& name) const { mkdir((path_ + "/" + name).c_str(), 0755); }

 private:
  std::string path_;
};
