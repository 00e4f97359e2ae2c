#pragma once
// The guide commands: what the guided face's buttons and menu items send.
// Their numbers also name other things of the guided face (10018 is as well
// the no-document alert and the edit window's last panel, 10024 the
// whole-image-selected alert); those have their own names in GuidedAlerts.h
// and GuidedViews.h. The hold area's and the collection palettes' commands
// are named with them (HoldArea.h, CollectionPalettes.h).
//
// These the layer behaviour takes at once from the menu behaviour.
#include <cstdint>

inline constexpr int32_t kDuplicateLayerGuideCommand = 10018;
inline constexpr int32_t kDeleteBackgroundGuideCommand = 10024;
inline constexpr int32_t kBrushGuideCommand = 10046;
inline constexpr int32_t kTextGuideCommand = 10047;
inline constexpr int32_t kLineGuideCommand = 10048;
inline constexpr int32_t kSmudgeGuideCommand = 10049;
inline constexpr int32_t kEraserGuideCommand = 10050;
inline constexpr int32_t kPaintBucketGuideCommand = 10051;
inline constexpr int32_t kFreeResizeGuideCommand = 10874;

// The other guide commands, by the menu item or button that sends them.
inline constexpr int32_t kUndoGuideCommand = 10005;  // the Undo item, after the menu set-up pass
inline constexpr int32_t kOpenPhotoGuideCommand = 10014;
inline constexpr int32_t kScanPhotoGuideCommand = 10015;
inline constexpr int32_t kDigitalPhotoGuideCommand = 10016;
inline constexpr int32_t kSamplePhotoGuideCommand = 10017;
inline constexpr int32_t kCutGuideCommand = 10019;
inline constexpr int32_t kCopyGuideCommand = 10020;
inline constexpr int32_t kPasteGuideCommand = 10021;
inline constexpr int32_t kPasteIntoGuideCommand = 10022;
inline constexpr int32_t kDeleteSelectionGuideCommand = 10023;
inline constexpr int32_t kFeatherGuideCommand = 10025;
inline constexpr int32_t kSelectionFillGuideCommand = 10026;
inline constexpr int32_t kOutlineGuideCommand = 10027;
inline constexpr int32_t kDropShadowGuideCommand = 10028;
inline constexpr int32_t kGradientFillGuideCommand = 10029;
inline constexpr int32_t kAutoFixGuideCommand = 10031;
inline constexpr int32_t kColorBalanceGuideCommand = 10032;
inline constexpr int32_t kHueSaturationGuideCommand = 10033;
inline constexpr int32_t kGuideString4FilterGuideCommand = 10034;  // the filter named by guide string 4
inline constexpr int32_t kBrightnessContrastGuideCommand = 10035;
inline constexpr int32_t kSharpenGuideCommand = 10036;
inline constexpr int32_t kRemoveDustGuideCommand = 10037;
inline constexpr int32_t kRotateLeftGuideCommand = 10038;
inline constexpr int32_t kRotateRightGuideCommand = 10039;
inline constexpr int32_t kFreeRotateGuideCommand = 10040;
inline constexpr int32_t kFlipHorizontalGuideCommand = 10041;
inline constexpr int32_t kFlipVerticalGuideCommand = 10042;
inline constexpr int32_t kScaleGuideCommand = 10043;  // Free Resize with its clue card
inline constexpr int32_t kTrimGuideCommand = 10044;  // the crop tool
inline constexpr int32_t kDistortGuideCommand = 10045;
inline constexpr int32_t kPrintPreviewGuideCommand = 10052;
inline constexpr int32_t kPageSetupGuideCommand = 10053;
inline constexpr int32_t kPrintGuideCommand = 10054;
inline constexpr int32_t kSaveAsGuideCommand = 10055;
inline constexpr int32_t kHoldPhotoItemGuideCommand = 10056;  // the menu item; it posts kHoldPhotoCommand
inline constexpr int32_t kZoomInGuideCommand = 10057;
inline constexpr int32_t kZoomOutGuideCommand = 10058;
inline constexpr int32_t kFindEdgesGuideCommand = 10061;
inline constexpr int32_t kCrystallizeGuideCommand = 10062;
inline constexpr int32_t kMezzotintGuideCommand = 10063;
inline constexpr int32_t kMosaicGuideCommand = 10064;
inline constexpr int32_t kPointillizeGuideCommand = 10065;
inline constexpr int32_t kPosterizeGuideCommand = 10066;
inline constexpr int32_t kPinchGuideCommand = 10067;
inline constexpr int32_t kRippleGuideCommand = 10068;
inline constexpr int32_t kShearGuideCommand = 10069;
inline constexpr int32_t kSphereGuideCommand = 10070;
inline constexpr int32_t kTwirlGuideCommand = 10071;
inline constexpr int32_t kPondRippleGuideCommand = 10072;
inline constexpr int32_t kSoftenGuideCommand = 10073;
inline constexpr int32_t kNoiseGuideCommand = 10074;
inline constexpr int32_t kCircularGuideCommand = 10075;
inline constexpr int32_t kWindGuideCommand = 10076;
inline constexpr int32_t kColorToBlackWhiteGuideCommand = 10077;
inline constexpr int32_t kPDFExportGuideCommand = 10078;
inline constexpr int32_t kScreenSaverGuideCommand = 10079;
inline constexpr int32_t kPerspectiveGuideCommand = 10080;
inline constexpr int32_t kShortMenusGuideCommand = 10150;
inline constexpr int32_t kSelectionToolsGuideCommand = 10151;
inline constexpr int32_t kTraceSelectionGuideCommand = 10152;
inline constexpr int32_t kPolygonSelectionGuideCommand = 10153;
inline constexpr int32_t kOvalSelectionGuideCommand = 10154;
inline constexpr int32_t kCircleSelectionGuideCommand = 10155;
inline constexpr int32_t kRectangleSelectionGuideCommand = 10156;
inline constexpr int32_t kSquareSelectionGuideCommand = 10157;
inline constexpr int32_t kColorWandGuideCommand = 10158;
inline constexpr int32_t kMoveSelectionGuideCommand = 10159;
inline constexpr int32_t kArtisticEffectsGuideCommand = 10160;
inline constexpr int32_t kBlurEffectsGuideCommand = 10161;
inline constexpr int32_t kFunEffectsGuideCommand = 10162;
inline constexpr int32_t kSelectAllGuideCommand = 10172;
inline constexpr int32_t kSelectNoneGuideCommand = 10173;
inline constexpr int32_t kInvertSelectionGuideCommand = 10174;
inline constexpr int32_t kModifySelectionGuideCommand = 10175;
inline constexpr int32_t kMoveToolGuideCommand = 10176;
inline constexpr int32_t kFirstSelectionVariantGuideCommand = 10177;  // variants 0, 1 and 2 are 10177-10179
inline constexpr int32_t kSecondSelectionVariantGuideCommand = 10178;
inline constexpr int32_t kThirdSelectionVariantGuideCommand = 10179;
inline constexpr int32_t kBackgroundColorGuideCommand = 10180;
inline constexpr int32_t kExportClipboardGuideCommand = 10181;
inline constexpr int32_t kEndActivityGuideCommand = 10200;
inline constexpr int32_t kCloseActivityGuideCommand = 10201;  // ends the activity as 10200 does
inline constexpr int32_t kIdleActivityGuideCommand = 10202;  // answered without doing anything
inline constexpr int32_t kDecorationsGuideCommand = 10758;
inline constexpr int32_t kHelpGuideCommand = 10801;
inline constexpr int32_t kCanvasSizeGuideCommand = 10850;
inline constexpr int32_t kPhotoSizeGuideCommand = 10851;
inline constexpr int32_t kAcquireSource4GuideCommand = 10907;  // item 4 of the named sources
inline constexpr int32_t kDriveFile5GuideCommand = 10908;  // item 5 of the files looked for on the drives
inline constexpr int32_t kAcquireSource10GuideCommand = 10909;  // item 10 of the named sources
inline constexpr int32_t kFlattenForActivityGuideCommand = 10998;
inline constexpr int32_t kCharcoalGuideCommand = 11030;
inline constexpr int32_t kWatercolorGuideCommand = 11031;
inline constexpr int32_t kChalkGuideCommand = 11032;
inline constexpr int32_t kSketchGuideCommand = 11033;
inline constexpr int32_t kStampGuideCommand = 11034;
inline constexpr int32_t kFrescoGuideCommand = 11035;
inline constexpr int32_t kDriveFile4GuideCommand = 12010;  // item 4 of the files looked for on the drives
inline constexpr int32_t kAcquireSource1GuideCommand = 12011;  // item 1 of the named sources
inline constexpr int32_t kDeselectGuideCommand = 19999;


// The commands of the activities' panels.
inline constexpr int32_t kArtPaletteGuideCommand = 10092;
inline constexpr int32_t kMarqueeGuideCommand = 10205;
inline constexpr int32_t kNoMonthGuideCommand = 10700;
inline constexpr int32_t kMonthDialogGuideCommand = 10701;
inline constexpr int32_t kPlaceTemplateGuideCommand = 10711;
inline constexpr int32_t kActivityLayerGuideCommand = 10712;
inline constexpr int32_t kPastePhotoIntoArtGuideCommand = 10765;
inline constexpr int32_t kLayerMoveToolGuideCommand = 10875;
inline constexpr int32_t kScreenFrameTipGuideCommand = 10904;
inline constexpr int32_t kTurnBackGuideCommand = 10980;
inline constexpr int32_t kPhotoFirstHintGuideCommand = 10988;
inline constexpr int32_t kPhotoLayerGuideCommand = 10994;
inline constexpr int32_t kBackgroundLayerGuideCommand = 10995;
inline constexpr int32_t kArtLayerGuideCommand = 10996;
inline constexpr int32_t kTextLayerGuideCommand = 10997;
inline constexpr int32_t kRaiseTopLayerGuideCommand = 10999;
inline constexpr int32_t kRedEyeStepGuideCommand = 15000;
inline constexpr int32_t kCheckOrientationGuideCommand = 19998;

// The activities that the guide windows start by command.
inline constexpr int32_t kFrameArtActivityCommand = 10013;
inline constexpr int32_t kCardArtActivityCommand = 10454;
inline constexpr int32_t kPosterArtActivityCommand = 10877;
inline constexpr int32_t kWatercolourActivityCommand = 11041;
inline constexpr int32_t kFrescoActivityCommand = 11045;

// The month template's choices: style 1 and 2, layout 0 to 5, paper 0 and 1.
inline constexpr int32_t kMonthStyle1GuideCommand = 10703;
inline constexpr int32_t kMonthStyle2GuideCommand = 10704;
inline constexpr int32_t kMonthLayout0GuideCommand = 10705;
inline constexpr int32_t kMonthLayout1GuideCommand = 10706;
inline constexpr int32_t kMonthLayout2GuideCommand = 10707;
inline constexpr int32_t kMonthLayout3GuideCommand = 10708;
inline constexpr int32_t kMonthLayout4GuideCommand = 10709;
inline constexpr int32_t kMonthLayout5GuideCommand = 10710;
inline constexpr int32_t kMonthPaper0GuideCommand = 10714;
inline constexpr int32_t kMonthPaper1GuideCommand = 10715;

// The folded card's kinds N and Q, their layout kinds, and its parts: by the
// item that kind N shows and the layer (art or text) made current after.
inline constexpr int32_t kCardKindNGuideCommand = 10750;
inline constexpr int32_t kCardKindQGuideCommand = 10751;
inline constexpr int32_t kCardLayoutN2GuideCommand = 10752;
inline constexpr int32_t kCardLayoutN4GuideCommand = 10753;
inline constexpr int32_t kCardLayoutN5GuideCommand = 10754;
inline constexpr int32_t kCardLayoutQ3GuideCommand = 10755;
inline constexpr int32_t kCardLayoutQ6GuideCommand = 10756;
inline constexpr int32_t kCardLayoutQ7GuideCommand = 10757;
inline constexpr int32_t kArtPart2GuideCommand = 10775;
inline constexpr int32_t kArtPart4GuideCommand = 10776;
inline constexpr int32_t kArtPart5GuideCommand = 10777;
inline constexpr int32_t kTextPart2GuideCommand = 10778;
inline constexpr int32_t kTextPart4GuideCommand = 10779;
inline constexpr int32_t kTextPart5GuideCommand = 10780;

// Guided menu commands answered by the menu behaviour only.
inline constexpr int32_t kClueCardsOnCommand = 23000;
inline constexpr int32_t kClueCardsOffCommand = 23001;
inline constexpr int32_t kSecondToggleCommand = 23002;
