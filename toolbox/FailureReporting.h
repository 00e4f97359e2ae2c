#pragma once
// For the places that catch failures and show them themselves.

// Whether a failure frame is linked: a failure raised now would be caught.
bool InsideFailureFrame();

// While one lives, the failures that reach the frames inside it are shown by
// those frames' owners: none of them gets the outermost record's alert too.
class OwnerReportsFailures {
 public:
  OwnerReportsFailures();
  ~OwnerReportsFailures();
  OwnerReportsFailures(const OwnerReportsFailures&) = delete;
  OwnerReportsFailures& operator=(const OwnerReportsFailures&) = delete;
};
