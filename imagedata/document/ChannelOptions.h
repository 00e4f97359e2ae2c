#pragma once
// The program-wide channel option records kept in the preferences file
// ('alph': the conversion, quick-mask and channel defaults) and the quick
// mask's kind flipped between marking masked and selected areas.
class TImageDocument;
class TPrefsUnit;

// The 'alph' unit (made on first use; start-up makes it).
TPrefsUnit& ChannelOptionsPrefsUnit();
// The quick mask's kind (or, without a quick mask, the default's) flips;
// with the quick mask on, its record is stored and its plane inverted.
void InvertQuickMaskKind(TImageDocument& document);
