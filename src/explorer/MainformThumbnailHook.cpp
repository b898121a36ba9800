// Where the preferences window reaches the thumbnail view. The thumbnail view fills this in:
// it reads "TrackBarVgnTaille.Position" and "CheckVgnImages.Checked" and, when the list shows
// thumbnails, gives them the new edge and lists the items again.
#include "Mainform.h"

void TMainform::applyThumbnailPreferences()
{
}
