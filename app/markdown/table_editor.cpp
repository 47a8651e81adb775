#include "table_editor.h"

#include "table_controller.h"

namespace voxaly {

TableController *TableEditor::controller() const
{
    TableController *table = TableController::global();
    QJSEngine::setObjectOwnership(table, QJSEngine::CppOwnership);
    return table;
}

} // namespace voxaly
