#pragma once
// The localisation's language flag: true while the current language is "jp". The sound
// manager reads it to take voice sounds from the "jp/" folder. Until the localisation loads
// languages itself, whoever switches the language sets it here.

void setJapaneseLanguage(bool japanese);
bool isJapaneseLanguage();
