#include "KeyStore.h"

#include "KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <memory>

namespace platform {
namespace {

const QString kValues = QStringLiteral("values");
const QString kKeys = QStringLiteral("keys");

// One key with its values and sub-keys. Sub-keys are held by unique_ptr, so a Node pointer stays
// good while keys grows; a pointer from value() points into the vector and lasts only until values
// changes.
struct Node
{
    QString name;
    std::vector<std::pair<QString, QString>> values;
    std::vector<std::unique_ptr<Node>> keys;

    Node *child(const QString &childName) const
    {
        for (const auto &k : keys) {
            if (k->name.compare(childName, Qt::CaseInsensitive) == 0)
                return k.get();
        }
        return nullptr;
    }

    // Does not look for an existing key of that name. Callers try child() first, which keeps
    // siblings from differing only in case.
    Node *addChild(const QString &childName)
    {
        keys.push_back(std::make_unique<Node>());
        keys.back()->name = childName;
        return keys.back().get();
    }

    std::pair<QString, QString> *value(const QString &valueName)
    {
        for (auto &v : values) {
            if (v.first.compare(valueName, Qt::CaseInsensitive) == 0)
                return &v;
        }
        return nullptr;
    }
};

// Empty parts are dropped, so leading, trailing or doubled backslashes make no difference. An
// empty key gives an empty path, which find() takes to mean the root.
QStringList keyPath(const std::string &key)
{
    return QString::fromStdString(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

std::filesystem::path fromEnvironment(const char *variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return {};
    return std::filesystem::path(value.toStdString());
}

// Fills node from its JSON object and calls itself for the sub-keys. A missing "values" or "keys"
// member reads as an empty object.
void readNode(Node &node, const QJsonObject &json, const QString &file)
{
    const QJsonObject values = json.value(kValues).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it.value().isString())
            throw KeyStoreError("Key store value is not a string in " + file.toStdString());
        // Of names that differ only in case, the first one met is kept. The others are not loaded,
        // and so are gone from the file after the next write.
        if (!node.value(it.key()))
            node.values.emplace_back(it.key(), it.value().toString());
    }
    const QJsonObject keys = json.value(kKeys).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (!it.value().isObject())
            throw KeyStoreError("Key store key is not an object in " + file.toStdString());
        if (!node.child(it.key()))
            readNode(*node.addChild(it.key()), it.value().toObject(), file);
    }
}

// The reverse of readNode. A key's name is stored by its parent as the member name, so the root's
// own name is not written.
QJsonObject writeNode(const Node &node)
{
    QJsonObject values;
    for (const auto &[name, value] : node.values)
        values.insert(name, value);
    QJsonObject keys;
    for (const auto &k : node.keys)
        keys.insert(k->name, writeNode(*k));
    QJsonObject json;
    json.insert(kValues, values);
    json.insert(kKeys, keys);
    return json;
}

class StoreFile
{
public:
    explicit StoreFile(KeyRoot root)
        : m_path(QString::fromStdString(KeyStoreFile(root).string()))
    {
    }

    Node load() const
    {
        Node root;
        QFile file(m_path);
        if (!file.exists())
            return root;
        if (!file.open(QIODevice::ReadOnly))
            throw KeyStoreError("Cannot read the key store " + m_path.toStdString());
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw KeyStoreError("The key store is damaged: " + m_path.toStdString());
        readNode(root, doc.object(), m_path);
        return root;
    }

    // Runs change on the stored tree under the lock; writes the tree back when
    // change says it altered it. change returns {result, altered}.
    template <typename Change>
    bool update(Change &&change)
    {
        const QFileInfo info(m_path);
        // The folder has to exist before the lock file can be created in it.
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        QLockFile lock(m_path + QStringLiteral(".lock"));
        // Waits up to 5000 ms for another holder, then gives up with false. The lock is released
        // when the function returns or throws.
        if (!lock.tryLock(5000))
            return false;
        // Loaded only once the lock is held; otherwise a change committed by another update() in
        // between would be lost.
        Node root = load();
        const auto [result, altered] = change(root);
        if (!altered)
            return result;
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(QJsonDocument(writeNode(root)).toJson(QJsonDocument::Indented));
        // commit() comes first so that it runs whatever result is. It also fails if the write
        // before it failed, which is why that call is not checked by itself.
        return out.commit() && result;
    }

private:
    QString m_path;
};

// The pointer returned leads into root and is good only as long as root lives. It is null as soon
// as one part of the path is missing.
Node *find(Node &root, const std::string &key)
{
    Node *node = &root;
    for (const QString &part : keyPath(key)) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

// What a change reports to update(): the value for the caller, and whether the file has to be
// written. {false, false} means that there was nothing to act on.
struct Outcome
{
    bool result;
    bool altered;
};

} // namespace

std::filesystem::path KeyStoreFolder(KeyRoot root)
{
    if (root == KeyRoot::CurrentUser) {
        // A variable that is set but empty counts as unset.
        const auto redirected = fromEnvironment("TELLMO_KEYSTORE_USER_DIR");
        return redirected.empty() ? LocalAppDataFolder() / "tellmo" : redirected;
    }
    const auto redirected = fromEnvironment("TELLMO_KEYSTORE_MACHINE_DIR");
    return redirected.empty() ? std::filesystem::path("/var/lib/tellmo") : redirected;
}

std::filesystem::path KeyStoreFile(KeyRoot root)
{
    return KeyStoreFolder(root) / "keystore.json";
}

KeyStore::KeyStore(KeyRoot root)
    : m_root(root)
{
}

// An empty key names the root, which exists even when there is no file yet.
bool KeyStore::KeyExists(const std::string &key) const
{
    Node root = StoreFile(m_root).load();
    return find(root, key) != nullptr;
}

bool KeyStore::CreateKey(const std::string &key)
{
    return StoreFile(m_root).update([&](Node &root) {
        Node *node = &root;
        bool altered = false;
        for (const QString &part : keyPath(key)) {
            Node *next = node->child(part);
            if (!next) {
                next = node->addChild(part);
                altered = true;
            }
            node = next;
        }
        return Outcome{true, altered};
    });
}

bool KeyStore::DeleteKey(const std::string &key)
{
    const QStringList path = keyPath(key);
    if (path.isEmpty())
        return false;
    return StoreFile(m_root).update([&](Node &root) {
        Node *parent = &root;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            parent = parent->child(path.at(i));
            if (!parent)
                return Outcome{false, false};
        }
        auto &keys = parent->keys;
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if ((*it)->name.compare(path.last(), Qt::CaseInsensitive) == 0) {
                keys.erase(it);
                return Outcome{true, true};
            }
        }
        return Outcome{false, false};
    });
}

// A missing key gives an empty list, just like a key without sub-keys; KeyExists tells the two
// apart.
std::vector<std::string> KeyStore::SubKeyNames(const std::string &key) const
{
    std::vector<std::string> names;
    Node root = StoreFile(m_root).load();
    if (const Node *node = find(root, key)) {
        for (const auto &k : node->keys)
            names.push_back(k->name.toStdString());
    }
    return names;
}

bool KeyStore::ValueExists(const std::string &key, const std::string &name) const
{
    return ReadString(key, name).has_value();
}

// nullopt means that the key or the value is missing; a stored empty string is returned as such.
std::optional<std::string> KeyStore::ReadString(const std::string &key, const std::string &name) const
{
    Node root = StoreFile(m_root).load();
    Node *node = find(root, key);
    if (!node)
        return std::nullopt;
    const auto *value = node->value(QString::fromStdString(name));
    if (!value)
        return std::nullopt;
    return value->second.toStdString();
}

bool KeyStore::WriteString(const std::string &key, const std::string &name, const std::string &value)
{
    return StoreFile(m_root).update([&](Node &root) {
        Node *node = &root;
        for (const QString &part : keyPath(key)) {
            Node *next = node->child(part);
            node = next ? next : node->addChild(part);
        }
        const QString valueName = QString::fromStdString(name);
        const QString text = QString::fromStdString(value);
        if (auto *existing = node->value(valueName))
            existing->second = text;
        else
            node->values.emplace_back(valueName, text);
        return Outcome{true, true};
    });
}

bool KeyStore::DeleteValue(const std::string &key, const std::string &name)
{
    return StoreFile(m_root).update([&](Node &root) {
        Node *node = find(root, key);
        if (!node)
            return Outcome{false, false};
        const QString valueName = QString::fromStdString(name);
        auto &values = node->values;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it->first.compare(valueName, Qt::CaseInsensitive) == 0) {
                values.erase(it);
                return Outcome{true, true};
            }
        }
        return Outcome{false, false};
    });
}

std::vector<std::string> KeyStore::ValueNames(const std::string &key) const
{
    std::vector<std::string> names;
    Node root = StoreFile(m_root).load();
    if (const Node *node = find(root, key)) {
        for (const auto &v : node->values)
            names.push_back(v.first.toStdString());
    }
    return names;
}

} // namespace platform
