#pragma once
// Bad entries in dialogs: reports a view's validation error and gives it the
// focus back. While the alert is up (and as the focus comes back to the
// control that had it) the dialog checks no entry, so that closing the
// alert never raises another.
class TView;

void ReportBadEntry(TView* view, int error);
bool IsReportingBadEntry();
