#pragma once
// Settings files: the small files in which dialogs and palettes keep their
// settings (brushes, swatches, levels ...). Their kind is a four-character
// type beginning "8B"; on disk it shows as a three-letter extension. These
// operations ask the user for such a file, open or create it with creator
// "VXUT", and run a caller's reader or writer over a byte-order stream on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/prefs/PrefsUnit.h"
#include "toolbox/CountedString.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileObject.h"
#include "toolbox/FileSpec.h"
#include "toolbox/FourCharCode.h"

class FailureFrame;
class TStreamReader;
class TStreamWriter;
struct FileReply;

constexpr FourCharCode kSettingsCreator = FourCC("VXUT");

// The file's stored type when it is a known settings type; else the type of
// its name's extension when that is listed; else the stored type.
FourCharCode GetSettingsFileType(const TFileObject& file);

// The open-file dialog for a list of types.
void ChooseFileOfTypes(int count, const FourCharCode* types, FileReply& reply);
// Asks for a file of one of the types and opens it for reading; a cancelled
// dialog raises the silent failure. The file object's type is its settings
// type.
std::unique_ptr<TFileObject> OpenSettingsFileOfTypes(const FourCharCode* types, int count);
std::unique_ptr<TFileObject> OpenSettingsFileOfType(FourCharCode type);

// Asks for a file and runs the reader over it, under the default message.
// Failures are caught; those with a code other than 0 and -128 are shown.
// True when the reader completed; the chosen file's spec and type
// come out when asked.
using SettingsReader = std::function<void(TStreamReader& reader)>;
bool ReadSettingsFileOfTypes(const FourCharCode* types, int count, const SettingsReader& read,
                             MessageNumber defaultMessage, FileSpec* chosen, FourCharCode* type);
bool ReadSettingsFileOfType(FourCharCode type, const SettingsReader& read,
                            MessageNumber defaultMessage, FileSpec* chosen);

// A settings file being written, as a document is saved: a file the user
// chose to replace is not touched until the new one is complete. The
// writing goes to a temporary file beside it, which takes its place at
// Finish with its permissions and owner; a symbolic link's file is the one
// replaced, and a read-only file is refused (-44) before anything is written.
class TSettingsFileTarget {
 public:
  TSettingsFileTarget(const std::string& path, FourCharCode type);
  ~TSettingsFileTarget();  // an unfinished file is closed and deleted
  TSettingsFileTarget(const TSettingsFileTarget&) = delete;
  TSettingsFileTarget& operator=(const TSettingsFileTarget&) = delete;

  TFileObject& File() { return *file_; }
  const std::string& Path() const { return path_; }
  // Closes the written file (raising the first error) and puts it in place.
  void Finish();

 private:
  std::string path_;
  std::string target_;  // path_ with its links followed
  std::unique_ptr<TFileObject> file_;
  bool finished_ = false;
};

// Runs the save dialog with the prompt (the text of its file-type item) and
// the default name; a cancel raises the silent failure. Answers the created,
// open file.
std::unique_ptr<TSettingsFileTarget> CreateSettingsFile(const CountedString& prompt,
                                                        const CountedString& defaultName,
                                                        FourCharCode type);

// The prompt is item `promptItem` of the application list 1002. Under the
// default message: asks for the file, runs the writer over it and closes it.
// A failure leaves no partial file behind and is shown unless its code is 0
// or -128. True when the file was written.
using SettingsWriter = std::function<void(TStreamWriter& writer)>;
bool WriteSettingsFile(uint16_t promptItem, const CountedString& defaultName, FourCharCode type,
                       const SettingsWriter& write, MessageNumber defaultMessage);

// Catches the frame's failure, when there was one, and shows it unless its
// code is 0 or -128; then pops the frame.
void ShowCaughtFailure(FailureFrame& frame, bool completed);

// File specs.
FileSpec MakeFileSpecFromName(int16_t volume, int32_t folder, const CountedString& name);
// The same volume, folder and name, the names compared without regard to case.
bool SameFileSpec(const FileSpec& a, const FileSpec& b);

// The preference unit "util": one counted string of at most 63 characters.
class TUtilityPrefsUnit : public TPrefsUnit {
 public:
  TUtilityPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  const CountedString& Text() const { return text_; }
  void SetText(const CountedString& text);

 private:
  CountedString text_;
};
TUtilityPrefsUnit& UtilityPrefsUnit();
