// The writer of the lambda-emulation block (block 11).
#include "pages/lambda/ModEmula.h"
#include "comm/BlockWriters.h"

namespace ModEmula {

bool ScriviModificheEmulazione() {
    return BlockWriters::ScriviListaModifiche(BloccoEmulazioneLambda, EcuScriviBlocco11, ModBlck::ModificheBlocco11);
}

}  // namespace ModEmula
