#pragma once
// The alerts of the guided face, one name for each alert number. Several
// numbers also name guide commands or views (see GuideCommandNumbers.h and
// GuidedViews.h); these are the alerts only.
#include <cstdint>

inline constexpr int16_t kTooManyLayersAlert = 10001;        // no further layer may be added
inline constexpr int16_t kOneLayerLeftAlert = 10003;         // the last layer is not deleted
inline constexpr int16_t kCloseDocumentFirstAlert = 10004;
inline constexpr int16_t kNoSuchFilterAlert = 10005;
inline constexpr int16_t kNoCatalogAlert = 10007;            // the slide catalog cannot take the photo
inline constexpr int16_t kNoSelectionAlert = 10008;
inline constexpr int16_t kRefusedMainButtonAlert = 10009;    // a main button while an activity runs
inline constexpr int16_t kNoProgramClipboardAlert = 10010;
inline constexpr int16_t kMissingPictureLibraryAlert = 10013;
inline constexpr int16_t kNoRoomForTextAlert = 10015;        // no layer for the guide (text) layer
inline constexpr int16_t kLayersWhileActivityAlert = 10016;
inline constexpr int16_t kRefusedDocumentAlert = 10017;      // the photo cannot be made guided
inline constexpr int16_t kNoDocumentAlert = 10018;
inline constexpr int16_t kPageInUseAlert = 10019;
inline constexpr int16_t kCardInUseAlert = 10020;
inline constexpr int16_t kFileNotOnDrivesAlert = 10021;      // no drive holds the file
inline constexpr int16_t kWholeImageSelectedAlert = 10024;
inline constexpr int16_t kNothingChosenAlert = 10025;
inline constexpr int16_t kMissingBackgroundsAlert = 10026;
inline constexpr int16_t kMissingDecorationsAlert = 10027;
inline constexpr int16_t kMissingTemplatesAlert = 10028;
inline constexpr int16_t kDocumentNeededAlert = 10029;       // a command that needs an open photo
inline constexpr int16_t kEmptySlideNameAlert = 10030;
inline constexpr int16_t kDecorationsNeedPhotoAlert = 10033;
inline constexpr int16_t kSlideAddedAlert = 10034;
inline constexpr int16_t kWrongOrientationAlert = 10035;
inline constexpr int16_t kNoSuchSourceAlert = 10037;         // no acquire source of the name is installed
inline constexpr int16_t kRefusedOnNTAlert = 10038;
inline constexpr int16_t kBusyAlert = 10039;
inline constexpr int16_t kSlideNameTooLongAlert = 10040;      // long file names
inline constexpr int16_t kShortSlideNameTooLongAlert = 10041; // short file names
inline constexpr int16_t kSlideNameCharactersAlert = 10042;   // a character or dot a name may not hold
inline constexpr int16_t kNothingToCopyAlert = 10043;
inline constexpr int16_t kDeleteHeldAlert = 10044;
