#include "guided/GuidedStartup.h"

#include "framework/documents/DocumentServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "guided/ClueCards.h"
#include "guided/GuideShell.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedClasses.h"

void InstallGuidedInterface() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  RegisterGuideClasses();
  GetClueCardHolder();
  auto* shell = new TGuideShell;
  SetGuideShell(shell);
  GetPreferencesServices().initGuidedUnits = [shell] {
    if (!shell->IsInitialised()) InitPrefsUnit(shell);
  };
  GetDocumentServices().guideFileDialogHook = GuideFileDialogHook;
}
