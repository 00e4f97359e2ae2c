/*
 * Keeps two sets of six print choices in file-level arrays. The stored set goes to and from the
 * preferences as one byte per option, in array order, so reordering the options changes the
 * meaning of saved data.
 */
#include "formats/printing/PrintJobOptions.h"

#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"

namespace {

PrintJobOptions gStored{};
PrintJobOptions gWorking{};

class TPrintJobOptionsUnit : public TPrefsUnit {
 public:
  TPrintJobOptionsUnit() : TPrefsUnit(FourCC("prin"), 3) {}
  void ReadBlock(TStreamReader* reader) override {
    // A null reader turns every option off; any nonzero byte counts as on.
    for (bool& option : gStored) option = reader != nullptr && reader->ReadByte() != 0;
  }
  void WriteBlock(TStreamWriter& writer) override {
    for (bool option : gStored) writer.WriteByte(option ? 1 : 0);
  }
};

}  // namespace

PrintJobOptions& StoredPrintJobOptions() { return gStored; }
PrintJobOptions& WorkingPrintJobOptions() { return gWorking; }

void InstallPrintJobOptionsUnit() {
  // Constructed on the first call, so repeated calls add no second unit.
  static TPrintJobOptionsUnit unit;
}
