// Checks of the on-line request form before it is sent: the fields marked
// required must not be empty. The server checks everything again; this only
// spares the requester a round trip.
function velmorantCheck(form) {
  var fields = form.querySelectorAll('[data-required]');
  for (var i = 0; i < fields.length; i++) {
    var f = fields[i];
    if (f.value.replace(/^\s+|\s+$/g, '') === '') {
      var text = f.getAttribute('data-required');
      window.alert(text);
      f.focus();
      return false;
    }
  }
  return true;
}
