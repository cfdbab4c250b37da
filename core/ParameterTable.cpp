#include "core/ParameterTable.h"

constinit const std::array<TaviParameter, kParamTableSize> ParamTable = paramtable_detail::build();
