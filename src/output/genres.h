#pragma once
// The ID3 genre table by genre number (ID3v1 0 to 79 with the common extensions to 147).
#include <QString>
#include <QStringList>

namespace output {

inline constexpr int kGenreCount = 148;

// The 148 names in number order; what the genre box shows and recording.xml stores.
const QStringList& GenreNames();
// Refills the table; may be called any number of times (the table never changes).
void LoadGenreNames();
// The number whose name equals Genre exactly (case-sensitive); 1 when none does.
int16_t GetGenreNum(const QString& genre);

}  // namespace output
