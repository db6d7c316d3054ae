<?php $basket = array(); ?>
<html>
<body>
<p>Your basket holds seeds and compost.</p>
</body>
</html>
