// Base64 decoding (RFC 4648 alphabet): images built into the program, data
// values of the old XML user-defaults file, console uploads. No shared state;
// safe from any thread.
#pragma once

namespace mosaic {

// Decodes up to the first "=" or the end of the input, skipping bytes outside
// the alphabet (blanks, line breaks). Without "=", an incomplete last group is
// dropped. Returns 0 on success, 1 when the data ends after a single character
// of a group. `out` must hold inLength / 4 * 3 + 1 bytes: one more than whole
// groups need, for text that has its "=" but lacks part of its padding.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out,
                 unsigned int* outLength);

namespace Base64Utils {

// Decodes into a malloc'd buffer stored in *out (the caller frees it) and
// returns the decoded length. On failure *out is null and the result 0; test
// *out, since a successful decoding may be empty.
int decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace Base64Utils

}  // namespace mosaic
