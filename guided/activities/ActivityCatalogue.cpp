/*
 * Keeps the guided activities as constant tables and finds their rows by command number. An
 * ActivityEntry ties the command that starts an activity to its heading, picture, step panels,
 * step rule and command table, and each row of a command table points at a list of ActionSteps to
 * be run in order. Lookup has two stages: FindActivity picks the entry, then FindActivityCommand
 * searches that entry's own table. The spans refer to arrays at namespace scope, so the rows and
 * pointers handed out stay valid for the whole run, and nothing here changes while the program
 * runs.
 */
#include "guided/activities/ActivityCatalogue.h"

#include "guided/GuideCommandNumbers.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"

#include <algorithm>

namespace {

using A = Action;

// ---- Step panels, tab 3 onwards (before the closing tab). Each tab shows
// its panel's own name, which says what the step does: a panel shared by
// several activities does the same in each.

constexpr StepPanel kRedEyeSteps[] = {{10030}, {10031}, {10032}, {10033}, {10035}, {10043}, {10044}};
// Position in the list decides the tab. Counting from tab 3, 10070 is tab 4, 10071 is tab 5, 10043
// is tab 6 and 10044 is tab 7. Adding or removing a panel shifts those after it, which matters
// wherever a StepRule names tab numbers.
constexpr StepPanel kTouchUpSteps[] = {{10030}, {10070}, {10071}, {10043}, {10044}};
// Panels 10051 and 10054 also appear in the Straighten, web photo and wallpaper lists. A button on
// a shared panel needs a row in the command table of each activity showing the panel; without one
// the press falls to the common command handler.
constexpr StepPanel kImproveSteps[] = {{10030}, {10050}, {10051}, {10052}, {10053}, {10054}, {10043}, {10044}};
// Eleven panels, so tabs 3 to 13. Panel 10030, which opens most of the lists, comes here at tab 6,
// after three panels of the activity's own.
constexpr StepPanel kMonthSteps[] = {{10090}, {10091}, {10092}, {10030}, {10093}, {10197},
                                     {10094}, {10095}, {10096}, {10055}, {10044}};
// The panels of kind N; the template activity swaps in those of kind Q.
constexpr StepPanel kFoldedCardSteps[] = {{10100}, {10101}, {10030}, {10104}, {10192}, {10111}, {10105},
                                          {10113}, {10107}, {10118}, {10109}, {10056}, {10044}};
// Three catalogue entries use this list (10013, 10454 and 10877) and differ in heading and
// picture, so a change here alters all three.
constexpr StepPanel kArtSteps[] = {{10030},      {10230},      {10231},      {10232},     {10234},
                                   {10235}, {10236}, {10055}, {10044}};
constexpr StepPanel kPerspectiveSteps[] = {{10030}, {10170}, {10043}, {10044}};
constexpr StepPanel kOldTimeSteps[] = {{10030}, {10059}, {10061}, {10062}, {10043}, {10044}};
constexpr StepPanel kWindSteps[] = {{10030}, {10172}, {10043}, {10044}};
constexpr StepPanel kQuickFixSteps[] = {{10030}, {10052}, {10053}, {10058}, {10043}, {10044}};
// Panel 10182 is tab 5, so tab 6, where kHoldHint6 checks for a held photo, is 10211. The same
// rule acts on moves between tabs 8 and 9, here 10225 and 10212. Reordering the panels would make
// the rule act on the wrong steps.
constexpr StepPanel kCutOutSteps[] = {{10030}, {10210}, {10182}, {10211}, {10220},
                                      {10225}, {10212}, {10043}, {10044}};
constexpr StepPanel kFunnyFaceSteps[] = {{10030}, {10171}, {10043}, {10044}};
// The tabs that kType reacts to, 5 and 6, are 10222 and 10223.
constexpr StepPanel kSignSteps[] = {{10030}, {10221}, {10222}, {10223}, {10224}, {10043}, {10044}};
constexpr StepPanel kColouringSteps[] = {{10030}, {10060}, {10252}, {10072}, {10043}, {10044}};
constexpr StepPanel kStraightenSteps[] = {{10030}, {10050}, {10051}, {10054}, {10043}, {10044}};
// Panel 10182 stands at tab 6, one later than in the Cut Out list, hence kHoldHint7 and not
// kHoldHint6: the held photo is checked on reaching 10183.
constexpr StepPanel kTwoPhotoSteps[] = {{10030}, {10180}, {10181}, {10182}, {10183},
                                        {10184}, {10185}, {10043}, {10044}};
constexpr StepPanel kDrawingSteps[] = {{10030}, {10060}, {10252}, {10043}, {10044}};
constexpr StepPanel kStainedGlassSteps[] = {{10030}, {10141}, {10043}, {10044}};
constexpr StepPanel kPosterSteps[] = {{10030}, {10140}, {10043}, {10044}};
constexpr StepPanel kSpotColourSteps[] = {{10030}, {10160}, {10161}, {10043}, {10044}};
// Tab 5, where kStep5KeepsTool leaves the current tool alone, is 10191.
constexpr StepPanel kNewBackgroundSteps[] = {{10030}, {10190}, {10191}, {10043}, {10044}};
// Starts with 10250 instead of 10030, but 10182 is still tab 6, so this list can share kHoldHint7
// with the two-photo activity.
constexpr StepPanel kCollageSteps[] = {{10250}, {10193}, {10194}, {10182}, {10251},
                                       {10195}, {10196}, {10043}, {10044}};
constexpr StepPanel kHandTintSteps[] = {{10030}, {10059}, {10072}, {10043}, {10044}};
// The ruler rules count on this order: 12602 (tab 4) hides the rulers, 10051 (tab 5) shows them,
// 12600 (tab 7) shows them again and 12601 (tab 8) hides them.
constexpr StepPanel kWebPhotoSteps[] = {{10030}, {12602}, {10051}, {10054}, {12600}, {12601}};
// Matches the web photo list up to tab 7. Just the panel at tab 8 differs, the step on which
// kRulersAndDesktop sets the desktop window's flag after clearing it on tab 7.
constexpr StepPanel kWallpaperSteps[] = {{10030}, {12602}, {10051}, {10054}, {12600}, {12604}};
constexpr StepPanel kCharcoalSteps[] = {{10030}, {10241}, {10043}, {10044}};
constexpr StepPanel kWatercolourSteps[] = {{10030}, {10242}, {10043}, {10044}};
constexpr StepPanel kChalkSteps[] = {{10030}, {10243}, {10043}, {10044}};
constexpr StepPanel kSketchSteps[] = {{10030}, {10244}, {10043}, {10044}};
constexpr StepPanel kStampSteps[] = {{10030}, {10245}, {10043}, {10044}};
constexpr StepPanel kFrescoSteps[] = {{10030}, {10246}, {10043}, {10044}};

// ---- Actions shared by many activities.

constexpr ActionStep kOpen[] = {{A::kNoteStepDone}, {A::kCommon}};
// Used by the activities that hold a photo, where further photos may be opened on later tabs.
// There 10014 and 10017 must not note the step as done, but the command still goes on to the
// common handler. As in the other lists containing it, kCommon comes last because it hands the
// command on.
constexpr ActionStep kOpenAtStep3[] = {{A::kOpenAtStep3}, {A::kCommon}};
constexpr ActionStep kBrush[] = {{A::kBrush}};
constexpr ActionStep kSmudge[] = {{A::kSmudge}};
constexpr ActionStep kEraser[] = {{A::kEraser}};
constexpr ActionStep kMarquee[] = {{A::kMarquee}};
// One action covers the tool, the command and the tip. Activities that need other steps before or
// between these spell them out with command 2105, as kCutOutRotate does.
constexpr ActionStep kFreeRotate[] = {{A::kFreeRotate}};
constexpr ActionStep kFreeResize[] = {{A::kFreeResize}};
constexpr ActionStep kMoveTool[] = {{A::kMoveTool}};
constexpr ActionStep kCropTool[] = {{A::kCropTool}};
constexpr ActionStep kRotateLeft[] = {{A::kDispatch, 2103}};
constexpr ActionStep kRotateRight[] = {{A::kDispatch, 2102}};
constexpr ActionStep kDelete[] = {{A::kDispatch, 106}};
constexpr ActionStep kHueSaturation[] = {{A::kHueSaturation}};
constexpr ActionStep kPhotoSize[] = {{A::kDispatch, 1030}};
constexpr ActionStep kSelectAll[] = {{A::kDispatch, 1017}};
// The argument is an item of string list 4000, a different numbering from the guide strings that
// kFilterString takes: 13 here is Find Edges, while guide string 13 in kTwirl is another filter.
constexpr ActionStep kFindEdges[] = {{A::kFilterItem, 13}};
constexpr ActionStep kAutoFix[] = {{A::kDispatch, 1808}};
constexpr ActionStep kColourBalance[] = {{A::kDispatch, 1804}};
constexpr ActionStep kSharpen[] = {{A::kFilterItem, 8}};
constexpr ActionStep kDust[] = {{A::kFilterItem, 30}};
constexpr ActionStep kBrightness[] = {{A::kDispatch, 1803}};

// The five ways of bringing in a photo, all given the same action list. There is no trailing
// comma, so the table using the macro supplies it. A new way of opening added here must also be
// added by hand to kNewBackgroundCommands, which doesn't use the macro.
#define OPEN_ROWS(steps)                                                                            \
  {kOpenPhotoGuideCommand, steps}, {kScanPhotoGuideCommand, steps}, {kDigitalPhotoGuideCommand, steps}, \
      {kSamplePhotoGuideCommand, steps}, {kDriveFile4GuideCommand, steps}

// ---- Each activity's own commands.

constexpr ActionStep kRedEyeBrush[] = {{A::kBrush}, {A::kFirstGuideBrush}, {A::kToolModeNone}, {A::kDispatch, 1016}};
constexpr ActionStep kRedEyeZoom[] = {{A::kZoomTool}};
constexpr ActionStep kRedEyeWand[] = {{A::kMagicWand}};
constexpr ActionStep kRedEyeFill[] = {{A::kRedEyeFill}};
// The order matters: kToolModeNone acts on the current painting tool, so the paintbrush is chosen
// first, put back to the normal mode, and only then replaced by the default tool.
constexpr ActionStep kRedEyeStepChange[] = {
    {A::kPaintbrush}, {A::kToolModeNone}, {A::kDefaultTool}, {A::kNoteStepDone}, {A::kCommon}};
// Command numbers and panel numbers are separate series that overlap: 10210 is the zoom button
// here and a step panel in kCutOutSteps.
constexpr ActivityCommand kRedEyeCommands[] = {
    OPEN_ROWS(kOpen), {kBrushGuideCommand, kRedEyeBrush}, {10210, kRedEyeZoom}, {10211, kRedEyeWand},
    {10212, kRedEyeFill}, {kRedEyeStepGuideCommand, kRedEyeStepChange},
};

// The first step adds the layer when it is missing; the second makes it current whether or not it
// was there already. Guide string 23 is also this activity's heading in kCatalogue, so the layer
// bears the words of the heading tab. Strings 59, 60 and 97 serve both purposes in the same way
// for Colouring, Drawing and Hand Tint.
constexpr ActionStep kTouchUpLayer[] = {{A::kGuideLayer, 23}, {A::kSelectGuideLayer, 23}};
constexpr ActivityCommand kTouchUpCommands[] = {
    OPEN_ROWS(kOpen), {kBrushGuideCommand, kBrush}, {kSmudgeGuideCommand, kSmudge}, {kEraserGuideCommand, kEraser},
    {kActivityLayerGuideCommand, kTouchUpLayer},
};

// 10300 is a button's command in this table, although kCatalogue also uses the number as the Red
// Eye picture.
constexpr ActivityCommand kImproveCommands[] = {
    OPEN_ROWS(kOpen), {kRotateLeftGuideCommand, kRotateLeft}, {kRotateRightGuideCommand, kRotateRight},
    {kFreeRotateGuideCommand, kFreeRotate}, {kTrimGuideCommand, kCropTool}, {kAutoFixGuideCommand, kAutoFix},
    {kColorBalanceGuideCommand, kColourBalance}, {kSharpenGuideCommand, kSharpen}, {kRemoveDustGuideCommand, kDust},
    {10300, kBrightness},
    // The sharpen step's panel is shared: its Photo Size button too.
    {kPhotoSizeGuideCommand, kPhotoSize},
};

constexpr ActionStep kPerspective[] = {{A::kPerspective}};
constexpr ActivityCommand kPerspectiveCommands[] = {OPEN_ROWS(kOpen), {10861, kPerspective}};

constexpr ActionStep kOldTimeSoften[] = {{A::kFilterItem, 2}};
constexpr ActionStep kOldTimeGrain[] = {{A::kAddNoiseMonochrome}};
constexpr ActionStep kOldTimeTint[] = {{A::kHueSaturation}, {A::kColourBalanceFromForeground}};
constexpr ActivityCommand kOldTimeCommands[] = {
    OPEN_ROWS(kOpen), {10208, kHueSaturation}, {10206, kOldTimeSoften}, {10207, kOldTimeGrain},
    {10302, kOldTimeTint},
};

constexpr ActionStep kWind[] = {{A::kFilterString, 16}};
constexpr ActivityCommand kWindCommands[] = {OPEN_ROWS(kOpen), {kWindGuideCommand, kWind}};

constexpr ActivityCommand kQuickFixCommands[] = {
    OPEN_ROWS(kOpen), {kAutoFixGuideCommand, kAutoFix}, {kColorBalanceGuideCommand, kColourBalance},
    {kSharpenGuideCommand, kSharpen}, {kRemoveDustGuideCommand, kDust}, {10300, kBrightness},
};

// The activities that cut a person out and hold the photo.
constexpr ActionStep kCutOutDeleteBackground[] = {{A::kDeleteBackground}};
// The waits let each stage finish before the next: command 1016 is carried out before the tool
// changes, and the tool is in place before 2105 starts. The tip comes last.
constexpr ActionStep kCutOutRotate[] = {{A::kDispatch, 1016}, {A::kWait},          {A::kMoveTool},
                                        {A::kWait},           {A::kDispatch, 2105}, {A::kClueCard, 21}};
constexpr ActionStep kCutOutEraser[] = {{A::kEraser}, {A::kDispatch, 1016}};
// The flag is set first, because kCommon hands the command on and ends the list.
constexpr ActionStep kHoldPhoto[] = {{A::kSetHoldFlag}, {A::kCommon}};
constexpr ActionStep kHoldButton[] = {{A::kHoldButton}};
// The resize flag has to be up before Free Resize starts, since it marks a resize run from an
// activity's step. The plain kFreeResize list leaves it alone.
constexpr ActionStep kCutOutResize[] = {{A::kSetResizeFlag}, {A::kFreeResize}};
constexpr ActionStep kRaiseTopLayer[] = {{A::kRaiseTopLayer}};
constexpr ActivityCommand kCutOutCommands[] = {
    OPEN_ROWS(kOpenAtStep3), {kDeleteBackgroundGuideCommand, kCutOutDeleteBackground},
    {kFreeRotateGuideCommand, kCutOutRotate}, {kTrimGuideCommand, kCropTool}, {kEraserGuideCommand, kCutOutEraser},
    {kHoldPhotoItemGuideCommand, kHoldPhoto}, {kHoldButtonCommand, kHoldButton}, {kMarqueeGuideCommand, kMarquee},
    {kFreeResizeGuideCommand, kCutOutResize}, {kLayerMoveToolGuideCommand, kMoveTool},
    {kRaiseTopLayerGuideCommand, kRaiseTopLayer},
};

constexpr ActionStep kPinch[] = {{A::kFilterString, 9}};
constexpr ActionStep kSpherize[] = {{A::kFilterString, 12}};
constexpr ActionStep kTwirl[] = {{A::kFilterString, 13}};
constexpr ActionStep kZigZag[] = {{A::kFilterString, 14}};
constexpr ActivityCommand kFunnyFaceCommands[] = {
    OPEN_ROWS(kOpen), {kPinchGuideCommand, kPinch}, {kSphereGuideCommand, kSpherize}, {kTwirlGuideCommand, kTwirl},
    {kPondRippleGuideCommand, kZigZag},
};

constexpr ActionStep kSignShadow[] = {{A::kTypeDropShadow}};
constexpr ActionStep kSignGradient[] = {{A::kTypeGradient}};
constexpr ActionStep kSignText[] = {{A::kTypeText}};
// Command 1016 must have taken effect before the filter runs, so a wait stands between them. The
// Funny Face lists run their filters directly, without either step.
constexpr ActionStep kSignRipple[] = {{A::kDispatch, 1016}, {A::kWait}, {A::kFilterString, 10}};
constexpr ActionStep kSignTwirl[] = {{A::kDispatch, 1016}, {A::kWait}, {A::kFilterString, 13}};
constexpr ActionStep kSignNew[] = {{A::kNewPhotoUnlessOpen}};
constexpr ActivityCommand kSignCommands[] = {
    OPEN_ROWS(kOpen), {kDeleteSelectionGuideCommand, kDelete}, {kDropShadowGuideCommand, kSignShadow},
    {kGradientFillGuideCommand, kSignGradient}, {kTextGuideCommand, kSignText}, {kRippleGuideCommand, kSignRipple},
    {kTwirlGuideCommand, kSignTwirl}, {kMarqueeGuideCommand, kMarquee}, {10876, kSignNew},
};

// Picking any of the three tools also adds layer 59 if needed and makes it current, so painting
// goes to that layer even when the layer button was not pressed first.
constexpr ActionStep kColouringBrush[] = {{A::kBrush}, {A::kGuideLayer, 59}, {A::kSelectGuideLayer, 59}};
constexpr ActionStep kColouringSmudge[] = {{A::kSmudge}, {A::kGuideLayer, 59}, {A::kSelectGuideLayer, 59}};
constexpr ActionStep kColouringEraser[] = {{A::kEraser}, {A::kGuideLayer, 59}, {A::kSelectGuideLayer, 59}};
constexpr ActionStep kColouringLayer[] = {{A::kGuideLayer, 59}, {A::kSelectGuideLayer, 59}};
constexpr ActivityCommand kColouringCommands[] = {
    OPEN_ROWS(kOpen), {10208, kHueSaturation}, {kBrushGuideCommand, kColouringBrush},
    {kSmudgeGuideCommand, kColouringSmudge}, {kEraserGuideCommand, kColouringEraser},
    {kFindEdgesGuideCommand, kFindEdges}, {kActivityLayerGuideCommand, kColouringLayer},
};

constexpr ActivityCommand kStraightenCommands[] = {
    OPEN_ROWS(kOpen), {kRotateLeftGuideCommand, kRotateLeft}, {kRotateRightGuideCommand, kRotateRight},
    {kFreeRotateGuideCommand, kFreeRotate}, {kTrimGuideCommand, kCropTool}, {kPhotoSizeGuideCommand, kPhotoSize},
    // The sharpen step's panel is shared: its Sharpen and Dust buttons too.
    {kSharpenGuideCommand, kSharpen}, {kRemoveDustGuideCommand, kDust},
};

// As kCutOutResize, but the hint panel is closed before the resize begins.
constexpr ActionStep kTwoPhotoResize[] = {{A::kCloseHintPanel}, {A::kSetResizeFlag}, {A::kFreeResize}};
constexpr ActivityCommand kTwoPhotoCommands[] = {
    OPEN_ROWS(kOpenAtStep3), {kDeleteBackgroundGuideCommand, kCutOutDeleteBackground},
    {kTrimGuideCommand, kCropTool}, {kEraserGuideCommand, kCutOutEraser}, {kHoldPhotoItemGuideCommand, kHoldPhoto},
    {kHoldButtonCommand, kHoldButton}, {kMarqueeGuideCommand, kMarquee}, {kLayerMoveToolGuideCommand, kMoveTool},
    {kFreeResizeGuideCommand, kTwoPhotoResize},
};

// Adds the layer when it is missing, with no separate step to make it current, unlike
// kColouringLayer.
constexpr ActionStep kDrawingLayer[] = {{A::kGuideLayer, 60}};
constexpr ActivityCommand kDrawingCommands[] = {
    OPEN_ROWS(kOpen), {10208, kHueSaturation}, {kFindEdgesGuideCommand, kFindEdges},
    {kActivityLayerGuideCommand, kDrawingLayer},
};

constexpr ActionStep kCrystallize[] = {{A::kFilterString, 5}};
constexpr ActivityCommand kStainedGlassCommands[] = {OPEN_ROWS(kOpen), {kCrystallizeGuideCommand, kCrystallize}};

constexpr ActionStep kPosterize[] = {{A::kDispatch, 1704}};
constexpr ActivityCommand kPosterCommands[] = {
    OPEN_ROWS(kOpen), {kFindEdgesGuideCommand, kFindEdges}, {kPosterizeGuideCommand, kPosterize},
};

// Sends menu command 1805 straight to the current target, where the 10208 rows of other activities
// run the kHueSaturation action instead.
constexpr ActionStep kSpotHueSaturation[] = {{A::kDispatch, 1805}};
constexpr ActivityCommand kSpotColourCommands[] = {
    OPEN_ROWS(kOpen), {kMarqueeGuideCommand, kMarquee}, {kHueSaturationGuideCommand, kSpotHueSaturation},
    {10860, kSelectAll},
};

constexpr ActionStep kBackgroundPalette[] = {{A::kBackgroundPaletteUnlessStep3}};
constexpr ActionStep kDeleteSelection[] = {{A::kDeleteSelection}};
constexpr ActionStep kPlaceBackground[] = {{A::kPlaceBackground}};
// The opening rows are written out because the sample photo command has its own action here; the
// other four run kOpen as elsewhere. Scale stands in for the usual Free Resize command and runs
// the same list.
constexpr ActivityCommand kNewBackgroundCommands[] = {
    {kOpenPhotoGuideCommand, kOpen}, {kScanPhotoGuideCommand, kOpen}, {kDigitalPhotoGuideCommand, kOpen},
    {kDriveFile4GuideCommand, kOpen}, {kSamplePhotoGuideCommand, kBackgroundPalette},
    {kDeleteSelectionGuideCommand, kDeleteSelection}, {kFreeRotateGuideCommand, kFreeRotate},
    {kScaleGuideCommand, kFreeResize}, {kPlaceBackgroundCommand, kPlaceBackground},
    {kMarqueeGuideCommand, kMarquee}, {kLayerMoveToolGuideCommand, kMoveTool},
};

// The same sequence as kCutOutRotate, except that the default tool is chosen in place of the
// layer-move tool.
constexpr ActionStep kCollageRotate[] = {{A::kDispatch, 1016}, {A::kWait},          {A::kDefaultTool},
                                         {A::kWait},           {A::kDispatch, 2105}, {A::kClueCard, 21}};
constexpr ActivityCommand kCollageCommands[] = {
    OPEN_ROWS(kOpenAtStep3), {kDeleteBackgroundGuideCommand, kCutOutDeleteBackground},
    {kTrimGuideCommand, kCropTool}, {kEraserGuideCommand, kCutOutEraser}, {kHoldPhotoItemGuideCommand, kHoldPhoto},
    {kHoldButtonCommand, kHoldButton}, {kMarqueeGuideCommand, kMarquee}, {kLayerMoveToolGuideCommand, kMoveTool},
    {kFreeRotateGuideCommand, kCollageRotate}, {kFreeResizeGuideCommand, kCutOutResize},
};

constexpr ActionStep kHandTintBrush[] = {{A::kBrush}, {A::kGuideLayer, 97}, {A::kSelectGuideLayer, 97}};
constexpr ActionStep kHandTintSmudge[] = {{A::kSmudge}, {A::kGuideLayer, 97}, {A::kSelectGuideLayer, 97}};
constexpr ActionStep kHandTintEraser[] = {{A::kEraser}, {A::kGuideLayer, 97}, {A::kSelectGuideLayer, 97}};
// Has no step to make layer 97 current; the brush, smudge and eraser lists above do that when a
// tool is picked.
constexpr ActionStep kHandTintLayer[] = {{A::kGuideLayer, 97}};
constexpr ActivityCommand kHandTintCommands[] = {
    OPEN_ROWS(kOpen), {10208, kHueSaturation}, {kBrushGuideCommand, kHandTintBrush},
    {kSmudgeGuideCommand, kHandTintSmudge}, {kEraserGuideCommand, kHandTintEraser},
    {kActivityLayerGuideCommand, kHandTintLayer},
};

// Here the tip is shown before Free Rotate starts, and command 1016 is not sent. The wait still
// lets the tool change finish before 2105.
constexpr ActionStep kScreenRotate[] = {{A::kMoveTool}, {A::kClueCard, 21}, {A::kWait}, {A::kDispatch, 2105}};
constexpr ActionStep kScreenExport[] = {{A::kDispatch, 20006}};
constexpr ActionStep kScreenResample[] = {{A::kResampleForScreen}};
constexpr ActionStep kScreenFrameTip[] = {{A::kClueCard, 32}};
constexpr ActionStep kShowRulers[] = {{A::kShowRulers}};
constexpr ActionStep kHideRulers[] = {{A::kHideRulers}};
// Serves both the web photo and the wallpaper activities, so a row added for one is answered in
// the other too.
constexpr ActivityCommand kScreenCommands[] = {
    OPEN_ROWS(kOpen), {kRotateLeftGuideCommand, kRotateLeft}, {kRotateRightGuideCommand, kRotateRight},
    {kFreeRotateGuideCommand, kScreenRotate}, {kTrimGuideCommand, kCropTool}, {kPhotoSizeGuideCommand, kPhotoSize},
    // The sharpen step's panel is shared: its Sharpen and Dust buttons too.
    {kSharpenGuideCommand, kSharpen}, {kRemoveDustGuideCommand, kDust},
    {10860, kSelectAll}, {10902, kScreenExport}, {10903, kScreenResample},
    {kScreenFrameTipGuideCommand, kScreenFrameTip}, {25500, kShowRulers}, {25501, kHideRulers},
};

// Guide strings 104 to 109 name the filters of the six art effects. They are distinct from the
// strings of the activities' headings: Charcoal's heading is 98, its filter 104.
constexpr ActionStep kCharcoal[] = {{A::kFilterString, 104}};
constexpr ActionStep kWatercolour[] = {{A::kFilterString, 105}};
constexpr ActionStep kChalk[] = {{A::kFilterString, 106}};
constexpr ActionStep kSketch[] = {{A::kFilterString, 107}};
constexpr ActionStep kStamp[] = {{A::kFilterString, 108}};
constexpr ActionStep kFresco[] = {{A::kFilterString, 109}};
constexpr ActivityCommand kCharcoalCommands[] = {
    OPEN_ROWS(kOpen), {kCharcoalGuideCommand, kCharcoal}, {11036, kMarquee},
};
constexpr ActivityCommand kWatercolourCommands[] = {
    OPEN_ROWS(kOpen), {kWatercolorGuideCommand, kWatercolour}, {11036, kMarquee},
};
constexpr ActivityCommand kChalkCommands[] = {OPEN_ROWS(kOpen), {kChalkGuideCommand, kChalk}, {11036, kMarquee}};
constexpr ActivityCommand kSketchCommands[] = {OPEN_ROWS(kOpen), {kSketchGuideCommand, kSketch}, {11036, kMarquee}};
constexpr ActivityCommand kStampCommands[] = {OPEN_ROWS(kOpen), {kStampGuideCommand, kStamp}, {11036, kMarquee}};
constexpr ActivityCommand kFrescoCommands[] = {OPEN_ROWS(kOpen), {kFrescoGuideCommand, kFresco}, {11036, kMarquee}};

#undef OPEN_ROWS

// Start commands must be unique, as FindActivity returns the first match; pictures need not be,
// and 10304 and 10305 each appear twice. For example, 10122 gives heading string 66, picture 10315
// and kWindSteps, and its kWindGuideCommand row runs the filter named by guide string 16. Entries
// with an empty command table leave all their commands to the common handler.
const ActivityEntry kCatalogue[] = {
    {10006, 18, 10300, kRedEyeSteps, StepRule::kFifteenThousand, kRedEyeCommands},
    {10008, 23, 10305, kTouchUpSteps, StepRule::kStandard, kTouchUpCommands},
    {10009, 20, 10304, kImproveSteps, StepRule::kStandard, kImproveCommands},
    {10011, 25, 10306, kMonthSteps, StepRule::kMonth, {}},
    {10012, 26, 10307, kFoldedCardSteps, StepRule::kTemplate, {}},
    {10013, 27, 10308, kArtSteps, StepRule::kArt, {}},
    {10120, 64, 10313, kPerspectiveSteps, StepRule::kStandard, kPerspectiveCommands},
    {10121, 22, 10303, kOldTimeSteps, StepRule::kStandard, kOldTimeCommands},
    {10122, 66, 10315, kWindSteps, StepRule::kStandard, kWindCommands},
    {10123, 67, 10316, kQuickFixSteps, StepRule::kStandard, kQuickFixCommands},
    {10124, 84, 10320, kCutOutSteps, StepRule::kHoldHint6, kCutOutCommands},
    {10125, 65, 10314, kFunnyFaceSteps, StepRule::kStandard, kFunnyFaceCommands},
    {10126, 86, 10321, kSignSteps, StepRule::kType, kSignCommands},
    {10127, 59, 10302, kColouringSteps, StepRule::kStandard, kColouringCommands},
    {10128, 68, 10317, kStraightenSteps, StepRule::kStandard, kStraightenCommands},
    {10129, 81, 10301, kTwoPhotoSteps, StepRule::kHoldHint7, kTwoPhotoCommands},
    {10450, 60, 10309, kDrawingSteps, StepRule::kStandard, kDrawingCommands},
    {10451, 62, 10311, kStainedGlassSteps, StepRule::kStandard, kStainedGlassCommands},
    {10452, 61, 10310, kPosterSteps, StepRule::kStandard, kPosterCommands},
    {10453, 63, 10312, kSpotColourSteps, StepRule::kStandard, kSpotColourCommands},
    {10454, 85, 10322, kArtSteps, StepRule::kArt, {}},
    {10455, 82, 10318, kNewBackgroundSteps, StepRule::kStep5KeepsTool, kNewBackgroundCommands},
    {10456, 83, 10319, kCollageSteps, StepRule::kHoldHint7, kCollageCommands},
    {10457, 97, 10324, kHandTintSteps, StepRule::kStandard, kHandTintCommands},
    {10877, 87, 10323, kArtSteps, StepRule::kArt, {}},
    {10900, 123, 10304, kWebPhotoSteps, StepRule::kRulers, kScreenCommands},
    {10906, 125, 10305, kWallpaperSteps, StepRule::kRulersAndDesktop, kScreenCommands},
    {11040, 98, 10325, kCharcoalSteps, StepRule::kStandard, kCharcoalCommands},
    {11041, 131, 10326, kWatercolourSteps, StepRule::kStandard, kWatercolourCommands},
    {11042, 100, 10327, kChalkSteps, StepRule::kStandard, kChalkCommands},
    {11043, 101, 10328, kSketchSteps, StepRule::kStandard, kSketchCommands},
    {11044, 102, 10329, kStampSteps, StepRule::kStandard, kStampCommands},
    {11045, 103, 10330, kFrescoSteps, StepRule::kStandard, kFrescoCommands},
};

}  // namespace

// A view of the whole table in its written order, not a copy.
std::span<const ActivityEntry> ActivityCatalogue() { return kCatalogue; }

// Compares start commands alone, so a button's command such as 10300 finds no entry even though it
// occurs in several command tables.
const ActivityEntry* FindActivity(int32_t command) {
  for (const ActivityEntry& entry : kCatalogue)
    if (entry.command == command) return &entry;
  return nullptr;
}

// The answer depends on the activity: 10300 finds the brightness row in Improve but nothing in
// Wind. The first matching row wins, so a second row for the same command would not be reached. An
// empty table gives null at once, and callers must test for null before reading the steps.
const ActivityCommand* FindActivityCommand(const ActivityEntry& activity, int32_t command) {
  const auto found = std::find_if(activity.commands.begin(), activity.commands.end(),
                                  [command](const ActivityCommand& row) { return row.command == command; });
  return found == activity.commands.end() ? nullptr : &*found;
}
