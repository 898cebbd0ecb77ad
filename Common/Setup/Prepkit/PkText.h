// Bounded text work for Prepkit: every copy into a fixed buffer goes through these helpers, which
// refuse (and leave the destination as it was) instead of truncating, because a truncated path
// names another folder. No Windows headers: the rules are plain text rules.
#ifndef PKTEXT_H
#define PKTEXT_H

#include <cstddef>

// KitCopyText (KitText.h) with the size as the int that the exports receive; a size of 0 or less
// never fits.
bool PkCopyToOutput(char* dst, int size, const char* src);

// Appends tail to the text in dst[size]. False, dst untouched, when the result does not fit.
bool PkAppendText(char* dst, size_t size, const char* tail);

// Length of s when it is shorter than max, else max (s is not read past max characters).
size_t PkBoundedLength(const char* s, size_t max);

// Removes one trailing backslash, if there is one.
void PkRemoveTrailingBackslash(char* text);

// Cuts the text at its last backslash, if there is one.
void PkCutAtLastBackslash(char* text);

// Removes the first occurrence of pattern and everything up to and including the next ';' after
// it; when no ';' follows, cuts the text at the start of the occurrence. False when absent.
bool PkRemoveListEntry(char* text, const char* pattern);

// Appends "<entry>;" to a ';'-separated list in text[capacity], first adding a ';' when the text
// is not empty and does not end with one. False, text untouched, when it would not fit.
bool PkAppendListEntry(char* text, size_t capacity, const char* entry);

// A version-like name as a number: major * 100 + minor, split at the first '.', each part read
// as a decimal int ("%d" rules); a part that does not begin with a number counts as 0.
// "7.10" gives 710, "12" gives 1200, "R2010a" gives 0. A value outside int gives 0.
int PkParseMajorMinor(const char* name);

// The value of a version text "d.dd.dd": the digits at positions 0, 2, 3, 5 and 6 as one decimal
// number (the separators are not looked at; "2.01.05" gives 20105). False when the text is
// shorter than seven characters or a digit position holds something else.
bool PkVersionValue(const char* text, int* value);

#endif
