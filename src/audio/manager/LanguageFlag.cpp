/*
 * Holds the language flag in an atomic, so threads can share it.
 */
#include "audio/manager/LanguageFlag.h"

#include <atomic>

namespace {
std::atomic<bool> japaneseLanguage{false};
}

void setJapaneseLanguage(bool japanese) { japaneseLanguage.store(japanese); }

bool isJapaneseLanguage() { return japaneseLanguage.load(); }
