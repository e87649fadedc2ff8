#include "util/CommonUtil.h"

#include "util/IndexedValue.h"

#include <algorithm>
#include <vector>

std::string CommonUtil::numToRoman(unsigned int n, bool lowerCase)
{
    static const char* const UPPER[]
        = { "O", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X" };
    static const char* const LOWER[]
        = { "o", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x" };
    if (n > 10)
        return "Out-of-bounds";
    return lowerCase ? LOWER[n] : UPPER[n];
}

QColor CommonUtil::mixColors(QColor a, QColor b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    auto mix = [u, t](int x, int y) { return static_cast<int>(x * u + y * t); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255);
}

void CommonUtil::sortData(const unsigned int* values, unsigned int* indices, unsigned int n)
{
    // The box plot ranks on the MIDI path, which must not allocate: small inputs are ranked on
    // the stack by a stable insertion sort, larger ones in a vector by a stable sort.
    const unsigned int STACK = 64;
    IndexedValue stack[STACK];
    std::vector<IndexedValue> heap;
    IndexedValue* entries = stack;
    if (n > STACK) {
        heap.resize(n);
        entries = heap.data();
    }
    for (unsigned int i = 0; i < n; ++i)
        entries[i] = { values[i], i };
    if (n > STACK) {
        std::stable_sort(entries, entries + n, compareValues);
    } else {
        for (unsigned int i = 1; i < n; ++i) {
            const IndexedValue e = entries[i];
            unsigned int j = i;
            for (; j > 0 && compareValues(e, entries[j - 1]); --j)
                entries[j] = entries[j - 1];
            entries[j] = e;
        }
    }
    for (unsigned int j = 0; j < n; ++j)
        indices[entries[j].index] = j;
}
