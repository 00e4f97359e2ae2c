#pragma once
// HSL and HSB documents exist only between a read and this step: they
// become RGB documents.
class TImageDocument;

// An HSL (mode 5) or HSB (mode 6) document's three colour channels become
// red, green and blue and the mode RGB; other documents keep their pixels.
// Every document leaves without its quick-mask flag.
void ConvertHSxDocumentToRGB(TImageDocument& document);
