#pragma once
// A Jet criteria text ("ID=5", "ParentID=3 and Index=2", "Name like 'A*'") compiled once and
// evaluated on the rows a recordset holds, for FindFirst/Next/Previous/Last. Text compares
// without case, as Jet does; a comparison with Null is not true.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {

class JetCriteria {
public:
    // resolveField gives the field index of a name, or -1; unknown names throw DaoException.
    JetCriteria(const std::string& criteria, const std::function<int(const std::string&)>& resolveField);
    // "field op whole number [AND ...]" of fields already resolved, as the text of it reads
    // (op: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=).
    struct Comparison {
        int field;
        int op;
        std::int64_t value;
    };
    explicit JetCriteria(const std::vector<Comparison>& comparisons);
    ~JetCriteria();
    JetCriteria(JetCriteria&&) noexcept;
    bool Matches(const std::vector<DaoVariant>& row) const;

    struct Node;

private:
    std::vector<Node> nodes_;
    int root_ = -1;
    // "Field op constant [AND ...]", the usual criteria, tested without building values
    struct Simple {
        int field;
        int op;  // 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
        const DaoVariant* value;
    };
    std::vector<Simple> simple_;
    bool isSimple_ = false;
};

}  // namespace fenrik::dao
