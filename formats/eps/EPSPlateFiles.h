#pragma once
// The plate files of a DCS save. Each target is checked when its file is
// made (a read-only file, a folder or a loop of links stops the save before
// the main file is touched; a link is followed), the plate written under a
// name of its own beside it, and the whole set put in place just before the
// main file takes its own place: the old plates keep names of their own until
// the save is complete, so that a save that fails before then puts them
// back and leaves the old set whole.
#include <array>
#include <memory>
#include <string>
#include <vector>

class TFileObject;

class TEPSPlateFiles {
 public:
  TEPSPlateFiles() = default;
  // Plates put in place but never committed give way to the old ones again;
  // plates never put in place are deleted.
  ~TEPSPlateFiles();
  TEPSPlateFiles(const TEPSPlateFiles&) = delete;
  TEPSPlateFiles& operator=(const TEPSPlateFiles&) = delete;

  // Asks once, naming the first of them, before existing files are
  // replaced; a refusal is the silent failure.
  static void ConfirmReplace(const std::array<std::string, 4>& targets);
  // A new empty file beside the target (in its folder, under a temporary
  // name), open for writing; raises when the target may not be replaced.
  TFileObject& Create(const std::string& target);
  // Closes and deletes every file made (after putting the old plates back
  // when the new ones were put in place).
  void Discard();
  // Puts every file in the place of its target, the old plates kept under
  // names of their own; a failure puts back those already replaced, deletes
  // the new files and passes on. Nothing once done.
  void PutInPlace();
  // The save is complete: the old plates go.
  void Commit();
  bool Empty() const { return plates_.empty(); }
  // The temporary names of the files made, in order (for tests).
  std::vector<std::string> TemporaryPaths() const;

 private:
  struct Plate {
    std::unique_ptr<TFileObject> file;
    std::string target;  // its links followed
    std::string kept;    // the old plate's name while the save is not complete
    bool placed = false;
  };
  void PutBack();
  std::vector<Plate> plates_;
  bool placed_ = false;
};
