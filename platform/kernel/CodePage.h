#pragma once
// The code page of the program's 8-bit text: UTF-8, as a Windows system
// whose ANSI code page is 65001. File names, typed text, folder listings, the
// command line and the environment pass between the program and the host
// byte for byte. A byte that does not begin a well-formed UTF-8 sequence (the
// program's own resource texts are Windows-1252) is read as the Windows-1252
// character of that byte, so every byte string is readable text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kernel/Win32Types.h"

constexpr UINT CP_UTF8 = 65001;

// The program's code page: CP_UTF8.
UINT GetACP();

// The character that starts at `at` (which moves past it): a well-formed
// UTF-8 sequence, else the one byte read as Windows-1252 (0 for the five
// bytes that code page leaves unused).
char32_t NextCodePoint(std::string_view text, size_t& at);
// The bytes of the character that starts at `at` (0 at the end).
size_t CharacterLength(std::string_view text, size_t at);
// Where the character before `at` starts (0 at the start).
size_t PreviousCharacterStart(std::string_view text, size_t at);
// Whether `at` lies between two characters (or at either end), not inside
// a UTF-8 sequence.
bool IsCharacterBoundary(std::string_view text, size_t at);

// The character of a byte in Windows-1252 (0 for the five unused bytes).
char32_t Windows1252CodePoint(unsigned char byte);

// Bytes a program name cannot hold: the control characters and
// " * : < > ? \ | (separators, patterns and the characters the system refuses
// in names). A host name that holds one is given to the program with the
// private-use character U+F000 + byte in its place (see Path.h), and a
// person is shown the byte's own character.
bool IsReservedNameByte(unsigned char byte);
constexpr char32_t kNameCharacterBase = 0xF000;
// The character a person sees for c: a name character shows as the
// character it stands for, every other one as itself.
char32_t ShownCodePoint(char32_t c);

// The text as UTF-8 for the host (the display's titles, standard error), name
// characters as the characters they stand for.
std::string ProgramTextToUtf8(std::string_view text);
// A code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 text (the object model's) as the program's text: UTF-8, a lone
// surrogate becoming U+FFFD. And back, each character read as NextCodePoint
// reads it.
std::string WideToProgramText(std::u16string_view text);
std::u16string ProgramTextToWide(std::string_view text);
