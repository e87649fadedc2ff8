#pragma once

#include <QColor>

#include <string>

// Roman numerals, colour mixing and ranking for the scene components. Static only.
class CommonUtil {
public:
    CommonUtil() = delete;

    static std::string numToRoman(unsigned int n, bool lowerCase);
    // a and b mixed linearly by t (clamped to 0..1), channels truncated; always opaque.
    static QColor mixColors(QColor a, QColor b, float t);
    // indices[i] becomes the rank of values[i]; equal values rank in input order.
    static void sortData(const unsigned int* values, unsigned int* indices, unsigned int n);
};
