// The input code page of the letter tests and its translation into Windows-1251.
#pragma once

enum class InputEncoding { Win1251, Cp866, Koi8 };

// Applies one option character that no rule took: "@" selects CP866, "#" KOI-8, any
// other character selects Windows-1251 again.
void applyEncodingCharacter(unsigned char character, InputEncoding& encoding);

// The Windows-1251 code of a byte read in the given code page.
unsigned char toWin1251(unsigned char byte, InputEncoding encoding);
