// Text encodings that book files declare and a libxml2 built without iconv
// (as the Windows build's is) cannot read on its own: windows-1252 and
// ISO-2022-JP by the program's own conversions; Shift_JIS, EUC-JP, EUC-KR,
// GBK/GB2312, Big5, KOI8-R/U, the ISO-8859 family and windows-1250..1258 by
// the system's code pages.
#pragma once

// windows-1252 to UTF-8 in libxml2's manner: converts as many whole
// characters of AIn as fit into AOut, then sets *AOutLength to the bytes
// written and *AInLength to the bytes read; returns the bytes written.
int Windows1252ToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength);

// ISO-2022-JP to UTF-8 in the same manner. Each call starts in ASCII; a run
// in another character set (from its escape sequence to the one back to
// ASCII) is converted whole or, when its end is not yet in AIn or its text
// does not fit into AOut, left unread for the next call. JIS X 0208 goes
// through Shift_JIS as the system reads it.
int Iso2022JpToUtf8(unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength);

// A Windows code page (platform/CodePages.h) to UTF-8 in the same manner:
// as many whole characters of AIn as the system decodes and AOut holds; a
// character cut off at the end of AIn is left unread for the next call.
int CodePageToUtf8(unsigned ACodePage, unsigned char *AOut, int *AOutLength, const unsigned char *AIn, int *AInLength);

// Gives libxml2 the conversions above where it has none of its own; a
// libxml2 with iconv keeps its own. Cheap to call before every parse.
void EnsureXmlEncodings();
