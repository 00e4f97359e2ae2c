#pragma once
// The plate files of a DCS save. Each is written under a name of its own
// beside its target and put in place only once the whole save is complete,
// as the main file is: a failed save leaves neither half-written plates nor
// plates of the new save beside an old main file.
#include <array>
#include <memory>
#include <string>
#include <vector>

class TFileObject;

class TEPSPlateFiles {
 public:
  TEPSPlateFiles() = default;
  // Plates never put in place are deleted.
  ~TEPSPlateFiles();
  TEPSPlateFiles(const TEPSPlateFiles&) = delete;
  TEPSPlateFiles& operator=(const TEPSPlateFiles&) = delete;

  // Asks once, naming the first of them, before existing files are
  // replaced; a refusal is the silent failure.
  static void ConfirmReplace(const std::array<std::string, 4>& targets);
  // A new empty file beside the target (in its folder, under a temporary
  // name), open for writing.
  TFileObject& Create(const std::string& target);
  // Closes and deletes every file made.
  void Discard();
  // Renames each file over its target; a failure deletes those not moved
  // yet and passes on.
  void PutInPlace();
  bool Empty() const { return plates_.empty(); }
  // The temporary names of the files made, in order (for tests).
  std::vector<std::string> TemporaryPaths() const;

 private:
  struct Plate {
    std::unique_ptr<TFileObject> file;
    std::string target;
  };
  std::vector<Plate> plates_;
};
