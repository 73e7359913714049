// Owns the walk over the folders of a pattern with wildcards before its last part, and
// the matching of paths against the globs of --exclude.
#include "folder_walk.h"

#include <algorithm>
#include <cstring>

#include "file_finder.h"

namespace {

// A part of a pattern or path, and the separator written after it ("" for the last).
struct Part {
  std::string text;
  std::string separator;
};

// The parts of a path as the platform separates them; joined, they give it back.
std::vector<Part> partsOf(const char* path) {
  std::vector<Part> reversed;
  std::string rest = path;
  std::string separatorAfter;
  for (;;) {
    std::size_t folder = platform::folderPartLength(rest.c_str());
    reversed.push_back(Part{rest.substr(folder), separatorAfter});
    if (folder == 0) break;
    separatorAfter = rest.substr(folder - 1, 1);
    rest.resize(folder - 1);
    if (rest.empty()) {
      // For "/x" the folder part is the "/" alone, and cutting it leaves nothing. The empty part
      // keeps that "/", so the joined parts still start at the root.
      reversed.push_back(Part{"", separatorAfter});  // a path from the root
      break;
    }
  }
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

bool hasWildcard(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

// Compares glob parts from `at` on with path parts from `from` on; both must run out together.
bool matchParts(const std::vector<Part>& glob, std::size_t at, const std::vector<Part>& path,
                std::size_t from) {
  if (at == glob.size()) return from == path.size();
  if (glob[at].text == "**") {
    for (std::size_t skipped = from; skipped <= path.size(); ++skipped) {
      if (matchParts(glob, at + 1, path, skipped)) return true;
    }
    return false;
  }
  if (from == path.size()) return false;
  const std::string& wild = glob[at].text;
  const std::string& name = path[from].text;
  return matchesPart(wild.data(), wild.size(), name.data(), name.size()) &&
         matchParts(glob, at + 1, path, from + 1);
}

// Walks one pattern's folders; what it finds goes to `found`.
class Walker {
 public:
  Walker(const char* pattern, const std::vector<const char*>& excludes, WalkedFiles& found)
      : parts_(partsOf(pattern)), excludes_(excludes), found_(found) {}
  void walk() { expand("", 0); }

 private:
  void expand(const std::string& prefix, std::size_t index);
  void findLast(const std::string& prefix);
  // The folders in `prefix`, sorted; those whose names begin with "." only with `dots`,
  // and links to folders only with `links`.
  std::vector<std::string> subfolders(const std::string& prefix, bool dots, bool links);
  bool isExcluded(const std::string& path) const {
    for (const char* glob : excludes_) {
      if (matchesPathGlob(glob, path.c_str())) return true;
    }
    return false;
  }
  // The search fits the finder's pattern.
  static bool fits(const std::string& search) {
    return search.size() < FileFinder::patternCapacity;
  }

  std::vector<Part> parts_;
  // Both references are kept, not copied: the list and the result must outlive the walker.
  const std::vector<const char*>& excludes_;
  WalkedFiles& found_;
};

// Turns the parts from `index` on into real folders, depth first. `prefix` is the path built so
// far, empty or ending in a separator, so a name can be appended directly.
void Walker::expand(const std::string& prefix, std::size_t index) {
  if (index + 1 == parts_.size()) return findLast(prefix);
  const Part& part = parts_[index];
  if (part.text == "**") {
    expand(prefix, index + 1);  // no folder at all
    // `index` stays the same for each subfolder, so "**" applies again one level down and reaches
    // every depth.
    for (const std::string& folder : subfolders(prefix, false, false)) {
      // The path is tested before its separator is added: with one at the end, its last part would
      // be empty and a glob such as "build" would not match it.
      if (!isExcluded(prefix + folder)) expand(prefix + folder + part.separator, index);
    }
    return;
  }
  if (!hasWildcard(part.text)) return expand(prefix + part.text + part.separator, index + 1);
  bool dots = !part.text.empty() && part.text[0] == '.';
  for (const std::string& folder : subfolders(prefix, dots, true)) {
    if (!matchesPart(part.text.data(), part.text.size(), folder.data(), folder.size())) continue;
    if (!isExcluded(prefix + folder)) expand(prefix + folder + part.separator, index + 1);
  }
}

// The names are gathered in full and the finder is closed on return, before the caller goes
// deeper, so open searches do not pile up with the depth of the tree.
std::vector<std::string> Walker::subfolders(const std::string& prefix, bool dots, bool links) {
  std::vector<std::string> folders;
  std::string search = prefix + "*";
  FileFinder finder;
  if (!fits(search) || !finder.setPattern(search.c_str())) return folders;
  while (finder.next()) {
    const char* name = finder.entryName();
    // A link to a folder carries both the directory and the link attribute. Under "**" a link back
    // to a parent could lead round in circles; a single wildcard part uses up one part of the
    // pattern per level, so there it ends.
    bool link = (finder.entry().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!finder.entryIsDirectory() || isDotEntry(name) || (!dots && name[0] == '.') ||
        (link && !links))
      continue;
    folders.emplace_back(name);
  }
  // The outcome is read only after next() has returned false. The first unreadable folder is the
  // one kept; the walk goes on with the others.
  if (finder.outcome() == FileFinder::Outcome::folderUnreadable && !found_.unreadableFolder) {
    found_.unreadableFolder = true;
    found_.unreadable = prefix.empty() ? "./" : prefix;
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

void Walker::findLast(const std::string& prefix) {
  const std::string& last = parts_.back().text;
  std::string search = prefix + last;
  FileFinder finder;
  if (!fits(search) || !finder.setPattern(search.c_str())) return;
  char path[FileFinder::pathCapacity];
  while (finder.next()) {
    const char* name = finder.entryName();
    // A wildcard such as "*" also finds "." and ".."; they count only when the last part is
    // exactly that name.
    if (isDotEntry(name) && last != name) continue;
    if (!finder.entryPath(path, sizeof path) || isExcluded(path)) continue;
    if (finder.entryIsDirectory()) {
      if (found_.firstFolder.empty()) found_.firstFolder = path;
      continue;
    }
    found_.files.emplace_back(path);
  }
  if (finder.outcome() == FileFinder::Outcome::folderUnreadable && !found_.unreadableFolder) {
    found_.unreadableFolder = true;
    found_.unreadable = prefix.empty() ? "./" : prefix;
  }
}

}  // namespace

bool isDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool walksFolders(const char* pattern) {
  std::vector<Part> parts = partsOf(pattern);
  for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
    if (parts[index].text == "**" || hasWildcard(parts[index].text)) return true;
  }
  return false;
}

bool matchesPart(const char* wild, std::size_t wildLength, const char* name,
                 std::size_t nameLength) {
  std::size_t w = 0, n = 0, starAt = std::string::npos, resume = 0;
  while (n < nameLength) {
    if (w < wildLength && (wild[w] == '?' || wild[w] == name[n])) {
      ++w;
      ++n;
    } else if (w < wildLength && wild[w] == '*') {
      // The star takes nothing at first. For "a*bc" against "abbc", "b" matches but "c" meets the
      // second "b"; the star then takes the first "b", and "bc" matches the rest.
      starAt = w++;
      resume = n;
    } else if (starAt != std::string::npos) {
      // The last star takes one byte more.
      w = starAt + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (w < wildLength && wild[w] == '*') ++w;
  // The name is used up, so what is left of the wildcard may only be stars, which match nothing:
  // "a*" matches "a", "a?" does not.
  return w == wildLength;
}

bool matchesPathGlob(const char* glob, const char* path) {
  std::vector<Part> globParts = partsOf(glob), pathParts = partsOf(path);
  // A glob of one part names an entry in any folder, as git's ignore files read it.
  if (globParts.size() == 1) {
    const std::string& wild = globParts[0].text;
    const std::string& name = pathParts.back().text;
    return matchesPart(wild.data(), wild.size(), name.data(), name.size());
  }
  return matchParts(globParts, 0, pathParts, 0);
}

WalkedFiles walkFolders(const char* pattern, const std::vector<const char*>& excludes) {
  WalkedFiles found;
  Walker(pattern, excludes, found).walk();
  // Several "**" parts can reach one folder by more than one route, so a file may be listed twice.
  // unique() drops only equal neighbours and therefore needs the sort first.
  std::sort(found.files.begin(), found.files.end());
  found.files.erase(std::unique(found.files.begin(), found.files.end()), found.files.end());
  return found;
}
