#pragma once
// Settings files as people and tools write them, with the [Login] values every reader of
// "GameConfig.ini" must see in them. Shared by the settings reader's own tests and the test that
// the launcher and the library read a file alike.

#include <string_view>

namespace orrin::test {

struct SettingsFileCase {
  const char* name;
  const char* content;  // nullptr: no file at all
  const char* gameId;   // [Login] GameId as read
  const char* urlRoot;  // [Login] UrlRoot as read
};

inline constexpr SettingsFileCase kSettingsFileCases[] = {
    {"plain", "[Login]\nGameId=42\nUrlRoot=https://h.example\n", "42", "https://h.example"},
    {"double quotes are dropped", "[Login]\nGameId=\"42\"\nUrlRoot=\"https://h.example\"\n", "42", "https://h.example"},
    {"single quotes are dropped", "[Login]\nUrlRoot='https://h.example'\n", "", "https://h.example"},
    {"only one pair of quotes is dropped", "[Login]\nGameId=\"\"42\"\"\n", "\"42\"", ""},
    {"an unmatched quote stays", "[Login]\nGameId=\"42\nUrlRoot='https://h.example\"\n", "\"42",
     "'https://h.example\""},
    {"blanks around '=' and the value", "[Login]\n  GameId \t=  42 \t\nUrlRoot = \"https://h.example\" \n", "42",
     "https://h.example"},
    {"comments are skipped", "; GameId=1\n[Login]\n;GameId=2\n# GameId=3\n  ; UrlRoot=x\nGameId=42\n", "42", ""},
    {"a ';' after the value belongs to it", "[Login]\nGameId=42 ; the test game\n", "42 ; the test game", ""},
    {"blank lines", "\n\n[Login]\n\n\nGameId=42\n\n", "42", ""},
    {"CRLF line ends", "[Login]\r\nGameId=42\r\nUrlRoot=\"https://h.example\"\r\n", "42", "https://h.example"},
    {"a byte-order mark", "\xEF\xBB\xBF[Login]\r\nGameId=42\r\n", "42", ""},
    {"names in another case", "[LOGIN]\ngameid=42\nURLROOT=https://h.example\n", "42", "https://h.example"},
    {"a '=' inside the value", "[Login]\nUrlRoot=https://h.example/?a=b\n", "", "https://h.example/?a=b"},
    {"the first entry of a key wins", "[Login]\nGameId=42\nGameId=43\n", "42", ""},
    {"only the first section of a name is searched",
     "[Login]\nGameId=42\n[Other]\nUrlRoot=x\n[login]\nGameId=43\n"
     "UrlRoot=https://h.example\n",
     "42", ""},
    {"a key of another section", "[Other]\nGameId=42\n[Login]\nUrlRoot=https://h.example\n", "", "https://h.example"},
    {"the section is missing", "[Other]\nGameId=42\n", "", ""},
    {"a key before any section", "GameId=42\n[Login]\n", "", ""},
    {"no line end at the end", "[Login]\nGameId=42", "42", ""},
    {"an empty file", "", "", ""},
    {"the file is missing", nullptr, "", ""},
};

}  // namespace orrin::test
