#pragma once
// What else a module run holds: its progress title, the advance-state record
// through which the module asks for its next piece of data, and the redraw
// guard that brings the document windows up to date when the run ends.
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Failure.h"

class PlugInModule;

// String list of the progress titles: items 1 and 2 frame an acquire
// module's name, 3 and 4 an export module's, 5 and 6 a filter's.
constexpr uint16_t kPlugInRunTitleList = 4002;

// The module's name without a known trailing suffix, framed by the texts of
// its kind; extension and format modules show the name alone.
CountedString ReportPlugInActivity(const PlugInModule& module);

// Called when a module asks for the next piece of data; answers the module's
// result.
using AdvanceStateProcedure = int16_t (*)(void* userData);

// Makes itself the current record for its scope (there is one at most).
class AdvanceStateRecord : public TStackObject {
 public:
  AdvanceStateRecord(AdvanceStateProcedure procedure, void* userData);
  ~AdvanceStateRecord() override;

  AdvanceStateProcedure Procedure() const { return procedure_; }
  void* UserData() const { return userData_; }

 private:
  AdvanceStateProcedure procedure_;
  void* userData_;
};

const AdvanceStateRecord* CurrentAdvanceStateRecord();
// The record's procedure with its user data; the host error code when the
// record has no procedure, the default result when there is no record.
int16_t CallAdvanceState(int16_t defaultResult, const AdvanceStateRecord* record);

// At the end of its scope every visible document window whose display is
// out of date is redrawn, front to back.
class PlugInRefreshGuard : public TStackObject {
 public:
  PlugInRefreshGuard() = default;
  ~PlugInRefreshGuard() override;
};

// Gives the progress layer the titles of module runs.
void InstallPlugInRunTitles();
