<?php
// A small page with every placeholder of the form wizard, some in capitals.
$to = 'velmorant.requests@example.com';
$bounce = 'POSTMASTER@example.org';
$offered = 'en1';
$default = 'FR1';
?>
<html><head><title>Demande1</title></head><body>
<p class="company">Your company</p><p class="company">VOTRE COMPAGNIE</p>
<p class="address">Sample Organisation Ltd, 100 Main Street, Springfield, State (Country) ZIP 00000<br>Tel. 555-0100 Fax 555-0199</p>
</body></html>
