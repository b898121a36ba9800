/*
 * Orders two texts character by character, but compares each pair of digit runs by numeric value.
 */
#include "NaturalCompare.h"

int naturalCompare(const QString &a, const QString &b)
{
    const QChar *p = a.constData(), *pe = p + a.size();
    const QChar *q = b.constData(), *qe = q + b.size();
    while (p < pe && q < qe) {
        if (p->isDigit() && q->isDigit()) {
            const QChar *ps = p, *qs = q;
            while (ps < pe && *ps == u'0')
                ++ps;
            while (qs < qe && *qs == u'0')
                ++qs;
            const QChar *pn = ps, *qn = qs;
            while (pn < pe && pn->isDigit())
                ++pn;
            while (qn < qe && qn->isDigit())
                ++qn;
            // Once leading zeros are skipped, the longer run is the larger number, so "2" against
            // "10" gives -1. Runs of equal length fall back to digit order, so "a007" and "a7"
            // compare equal.
            if (pn - ps != qn - qs)
                return (pn - ps) < (qn - qs) ? -1 : 1;
            for (; ps < pn; ++ps, ++qs)
                if (*ps != *qs)
                    return ps->unicode() < qs->unicode() ? -1 : 1;
            p = pn;
            q = qn;
            continue;
        }
        if (*p != *q)
            return p->unicode() < q->unicode() ? -1 : 1;
        ++p;
        ++q;
    }
    // When one text runs out first, it sorts first.
    if (p < pe)
        return 1;
    return q < qe ? -1 : 0;
}

