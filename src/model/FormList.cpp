#include "FormList.h"

#include <atomic>

QString FoldedName(QByteArrayView name) {
    return QString::fromUtf8(name).toCaseFolded();
}

bool NamesEqualIgnoringCase(QByteArrayView a, QByteArrayView b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

void FormList::setName(int i, const QByteArray& name) {
    if (m_forms[i].name == name)
        return;
    m_forms[i].name = name;
    m_nameStamp.renew();
    // The old name's first index may now belong to a later form; renames are rare, rebuild lazily.
    m_indexStale = true;
}

int FormList::AddForm(const QByteArray& name, const QByteArray& title, const QByteArray& url, qint32 fillAction,
                      qint32 fieldsLinking) {
    FormRecord record;
    record.name = name;
    record.title = title;
    record.url = url;
    record.fillAction = fillAction;
    record.fieldsLinking = fieldsLinking;
    return appendForm(std::move(record));
}

int FormList::appendForm(FormRecord record) {
    m_forms.append(std::move(record));
    const int i = count() - 1;
    if (!m_indexStale)
        indexName(i, FoldedName(m_forms.at(i).name.view()));
    return i;
}

void FormList::CopyFormContents(int target, int source) {
    if (target < 0 || source < 0 || target >= count() || source >= count() || target == source)
        return;
    FormRecord& to = m_forms[target];
    const FormRecord& from = m_forms.at(source);
    to.title = from.title;
    to.url = from.url;
    to.fillAction = from.fillAction;
    to.fieldsLinking = from.fieldsLinking;
    to.fields = from.fields; // implicitly shared, detached on the first change: a deep copy in effect
}

void FormList::RemoveForm(int i) {
    if (i < 0 || i >= count())
        return;
    m_forms.removeAt(i);
    m_indexStale = true;
    m_nameStamp.renew();
}

int FormList::FindFormByName(const QByteArray& name) const {
    rebuildIndexIfStale();
    return m_firstByName.value(FoldedName(name), -1);
}

int FormList::FindFormByExactName(const QByteArray& name) const {
    // The forms with the same folded name are the only candidates; the index finds the first.
    for (int i = FindFormByName(name); i >= 0 && i < count(); ++i) {
        if (m_forms.at(i).name == name)
            return i;
    }
    return -1;
}

void FormList::clear() {
    m_forms.clear();
    m_firstByName.clear();
    m_indexStale = false;
    m_nameStamp.renew();
}

QByteArray FormList::uniqueName(QByteArray name) const {
    return UniqueAmong(std::move(name), {this});
}

QByteArray UniqueAmong(QByteArray name, std::initializer_list<const FormList*> lists) {
    return UniqueNames(lists).make(name);
}

quint64 NameStamp::next() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}

UniqueNames::UniqueNames(std::initializer_list<const FormList*> lists) {
    for (const FormList* list : lists)
        m_lists.append({list, list->nameStamp()});
}

void UniqueNames::forgetIfChanged() {
    bool changed = false;
    for (auto& [list, stamp] : m_lists) {
        changed = changed || stamp != list->nameStamp();
        stamp = list->nameStamp();
    }
    if (changed) {
        m_takenByFolded.clear();
        m_takenByBytes.clear();
    }
}

bool UniqueNames::taken(const QString& folded) const {
    for (const auto& [list, stamp] : m_lists) {
        if (list->containsFolded(folded))
            return true;
    }
    return false;
}

QByteArray UniqueNames::make(const QByteArray& name) {
    static const QByteArray marker = QByteArrayLiteral("_*");
    forgetIfChanged();
    const bool utf8 = name.isValidUtf8();
    QString folded = FoldedName(name);
    const QString key = folded;
    // Every name with fewer markers than `known` was found taken, and names are only added since.
    // Only names found taken are remembered: most are free at once, and an entry for each of
    // those would cost time and memory for nothing on a large import.
    int known = utf8 ? m_takenByFolded.value(key, 0) : m_takenByBytes.value(name, 0);
    const int knownBefore = known;
    const QByteArray markers = marker.repeated(known);
    QByteArray candidate = name + markers;
    if (utf8)
        folded += QLatin1String(markers);
    else if (known > 0)
        folded = FoldedName(candidate);
    while (taken(folded)) {
        candidate += marker;
        ++known;
        if (utf8)
            folded += QLatin1String(marker);
        else
            folded = FoldedName(candidate);
    }
    if (known != knownBefore) {
        if (utf8)
            m_takenByFolded.insert(key, known);
        else
            m_takenByBytes.insert(name, known);
    }
    return candidate;
}

void FormList::appendAll(FormList&& other) {
    if (m_forms.isEmpty()) {
        *this = std::move(other);
        other.clear();
        return;
    }
    m_forms.reserve(m_forms.size() + other.m_forms.size());
    for (FormRecord& record : other.m_forms)
        appendForm(std::move(record));
    other.clear();
}

bool FormList::containsFolded(const QString& folded) const {
    rebuildIndexIfStale();
    return m_firstByName.contains(folded);
}

void FormList::indexName(int i, const QString& folded) {
    // The first form in list order keeps the entry.
    if (!m_firstByName.contains(folded))
        m_firstByName.insert(folded, i);
}

void FormList::rebuildIndexIfStale() const {
    if (!m_indexStale)
        return;
    m_firstByName.clear();
    m_firstByName.reserve(m_forms.size());
    m_indexStale = false;
    for (int i = 0; i < count(); ++i)
        const_cast<FormList*>(this)->indexName(i, FoldedName(m_forms.at(i).name.view()));
}
