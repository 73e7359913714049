// Patterns whose folder part holds wildcards or a "**" part, which the platform's search
// does not read (it takes wildcards in the last part only): the walk over the folders
// they match, and the globs of --exclude.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "." and "..", which a wildcard does not match, only their own names.
bool isDotEntry(const char* name);

// True when a folder part of the pattern holds "*" or "?", or is "**".
bool walksFolders(const char* pattern);

// The name matches the wildcard of one part: "*" any run of bytes, "?" any one byte.
bool matchesPart(const char* wild, std::size_t wildLength, const char* name,
                 std::size_t nameLength);

// The path matches the glob part by part, "**" a part of its own matching any number of
// folders, none included; a glob of one part matches the path's last part.
bool matchesPathGlob(const char* glob, const char* path);

// What the walk over a pattern's folders found.
struct WalkedFiles {
  std::vector<std::string> files;  // sorted by their bytes, each once
  std::string firstFolder;         // the first folder that the last part matched, or ""
  bool unreadableFolder = false;   // a folder on the way could not be read
  std::string unreadable;          // its path
};

// Walks the folders that the pattern's folder part matches and finds the entries of its
// last part in each; folders that an exclude glob matches are not walked, and files it
// matches are left out. "**" does not follow links to folders, nor enter those whose
// names begin with ".", which a part that begins with "." names.
WalkedFiles walkFolders(const char* pattern, const std::vector<const char*>& excludes);
