#pragma once
// Three-letter file extensions, and the tables between the four-character
// types of settings files and their extensions.
#include <array>
#include <optional>
#include <string_view>

#include "toolbox/FourCharCode.h"

// Three characters, upper case (only a to z are changed), padded with
// blanks; three blanks mean no extension.
class TFileExtension {
 public:
  TFileExtension() { chars_.fill(' '); }
  explicit TFileExtension(std::string_view three);

  // With the flag, the code's first three characters (its highest three
  // bytes); without it, its lowest three bytes in ascending order.
  void SetFromCode(FourCharCode code, bool firstCharacters);
  // The up to three characters after the last '.' of the name (the first
  // three of them when more follow); blank when the name has no '.', or a
  // blank comes after its last '.'.
  void SetFromName(std::string_view name);
  // The extension followed by a blank, in the layout SetFromCode reads.
  FourCharCode ToCode(bool firstCharacters) const;

  bool IsBlank() const { return chars_[0] == ' ' && chars_[1] == ' ' && chars_[2] == ' '; }
  bool Equals(const TFileExtension& other) const { return chars_ == other.chars_; }
  bool NotEquals(const TFileExtension& other) const { return !Equals(other); }
  bool operator==(const TFileExtension& other) const { return Equals(other); }
  std::string_view View() const { return {chars_.data(), 3}; }

 private:
  void UpperCase();
  std::array<char, 3> chars_;
};

// The settings type of an extension; 0 when it is not listed.
FourCharCode ExtensionToSettingsType(const TFileExtension& extension);
// The extension of a known settings type; none when the type is not listed.
std::optional<TFileExtension> SettingsTypeToExtension(FourCharCode type);
