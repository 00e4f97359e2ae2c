/*
 * Turns an activity's command number into a newly allocated handler. The month, template and three
 * art activities have classes of their own.
 */
#include "guided/activities/ActivityHandlers.h"

#include "guided/GuideCommandNumbers.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/activities/ArtPlacementActivity.h"
#include "guided/activities/CatalogueActivity.h"
#include "guided/activities/MonthTemplateActivity.h"
#include "guided/activities/TemplateActivity.h"

TActivityPanelHandler* NewActivityHandler(int32_t command) {
  switch (command) {
    case kMonthActivityCommand: return new TMonthTemplateActivity;
    case kTemplateActivityCommand: return new TTemplateActivity;
    case kCardArtActivityCommand: return new TCardArtActivity;
    case kPosterArtActivityCommand: return new TPosterArtActivity;
    case kFrameArtActivityCommand: return new TFrameArtActivity;
    default: break;
  }
  // The other activities run from their catalogue row alone. A command without a row gives a null
  // handler, so the caller must test the result.
  const ActivityEntry* entry = FindActivity(command);
  return entry != nullptr ? new TCatalogueActivity(*entry) : nullptr;
}
