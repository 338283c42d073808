#include "NumberFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {

constexpr int kMaxDigits = 2; // of a width or a precision

// The C library writes numbers in the thread's LC_NUMERIC, which the application takes from
// the desktop (a decimal comma in most of the languages served): while a template is
// formatted the thread uses the C locale, whatever the process's.
class CNumbers
{
public:
    CNumbers() : m_previous(uselocale(cLocale())) {}
    ~CNumbers()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    static locale_t cLocale()
    {
        // Made once, kept for the life of the process.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t m_previous;
};

} // namespace

std::optional<QString> formatNumbers(const QString &format, const QList<double> &numbers, QString *error)
{
    const auto refuse = [error](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            return refuse(QStringLiteral("the template ends with \"%\""));
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool left = false, plus = false, space = false, zero = false, alt = false;
        for (; i < format.size(); ++i) {
            const QChar f = format.at(i);
            if (f == QLatin1Char('-'))
                left = true;
            else if (f == QLatin1Char('+'))
                plus = true;
            else if (f == QLatin1Char(' '))
                space = true;
            else if (f == QLatin1Char('0'))
                zero = true;
            else if (f == QLatin1Char('#'))
                alt = true;
            else
                break;
        }
        const auto digits = [&](int &value) {
            int n = 0;
            value = 0;
            while (i < format.size() && format.at(i).isDigit() && format.at(i).unicode() < 128) {
                if (++n > kMaxDigits)
                    return false;
                value = value * 10 + (format.at(i).unicode() - '0');
                ++i;
            }
            return true;
        };
        int width = 0, precision = -1;
        if (!digits(width))
            return refuse(QStringLiteral("a width of more than %1 digits").arg(kMaxDigits));
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            if (!digits(precision))
                return refuse(QStringLiteral("a precision of more than %1 digits").arg(kMaxDigits));
        }
        if (i >= format.size())
            return refuse(QStringLiteral("the template ends inside a conversion"));
        const QChar conv = format.at(i);
        const char k = conv.unicode() < 128 ? char(conv.unicode()) : '?';
        if (k != 'd' && k != 'i' && k != 'f' && k != 'g' && k != 'e')
            return refuse(QStringLiteral("the conversion \"%%1\" is not allowed").arg(conv));
        if (next >= numbers.size())
            return refuse(QStringLiteral("the template asks for more than %1 numbers").arg(numbers.size()));
        const double v = numbers.at(next++);
        if (!std::isfinite(v))
            return refuse(QStringLiteral("a number that is not finite"));
        // The conversion is rebuilt from what was read (never the outside text itself) and
        // handed to the C library with a number of the matching type.
        QByteArray conversion("%");
        if (left)
            conversion += '-';
        if (plus)
            conversion += '+';
        if (space)
            conversion += ' ';
        if (zero)
            conversion += '0';
        if (alt)
            conversion += '#';
        if (width > 0)
            conversion += QByteArray::number(width);
        if (precision >= 0)
            conversion += '.' + QByteArray::number(precision);
        char buffer[512]; // widths and precisions have at most two digits: 100 + 308 digits fit
        int n = 0;
        const CNumbers inTheCLocale;
        if (k == 'd' || k == 'i') {
            const double r = std::trunc(v);
            if (std::fabs(r) > 9.0e15)
                return refuse(QStringLiteral("a number too large for %d"));
            conversion += "lld";
            n = std::snprintf(buffer, sizeof buffer, conversion.constData(), static_cast<long long>(r));
        } else {
            conversion += k;
            n = std::snprintf(buffer, sizeof buffer, conversion.constData(), v);
        }
        if (n < 0 || n >= int(sizeof buffer))
            return refuse(QStringLiteral("a number too long to write"));
        out += QString::fromLatin1(buffer, n);
    }
    return out;
}
